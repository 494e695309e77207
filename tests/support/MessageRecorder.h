#pragma once
// Records every message box (its text in UTF-8 and its type) instead of
// showing it, while it lives; each box is answered with IDOK.
#include "platform/MessageBox.h"

#include <string>
#include <vector>

class CMessageRecorder {
public:
    struct BOX {
        std::string text;
        UINT type;
    };

    CMessageRecorder()
        : m_previous(SetMessageBoxSink([this](const CString& text, UINT type) {
              m_boxes.push_back(BOX{text.ToUtf8(), type});
              return IDOK;
          }))
    {
    }
    ~CMessageRecorder() { SetMessageBoxSink(std::move(m_previous)); }
    CMessageRecorder(const CMessageRecorder&) = delete;
    CMessageRecorder& operator=(const CMessageRecorder&) = delete;

    const std::vector<BOX>& Boxes() const { return m_boxes; }
    void Clear() { m_boxes.clear(); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const BOX& box : m_boxes) texts.push_back(box.text);
        return texts;
    }
    std::vector<UINT> Types() const
    {
        std::vector<UINT> types;
        for (const BOX& box : m_boxes) types.push_back(box.type);
        return types;
    }

private:
    MessageBoxSink m_previous;
    std::vector<BOX> m_boxes;
};
