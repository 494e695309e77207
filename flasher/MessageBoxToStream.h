#pragma once
// The loaders' message boxes become lines on a stream for the life of this
// object (each after a prefix); the previous sink comes back afterwards.
#include "flasher/TerminalText.h"
#include "platform/MessageBox.h"

#include <ostream>
#include <string>
#include <utility>

class CMessageBoxToStream {
public:
    CMessageBoxToStream(std::ostream& out, std::string prefix)
        : m_previous(SetMessageBoxSink([&out, prefix = std::move(prefix)](const CString& text, UINT) {
              std::string line = text.ToUtf8();
              while (!line.empty() && line.back() == '\n') line.pop_back();
              out << prefix << TerminalText(line) << '\n';
              return IDOK;
          }))
    {
    }
    ~CMessageBoxToStream() { SetMessageBoxSink(std::move(m_previous)); }
    CMessageBoxToStream(const CMessageBoxToStream&) = delete;
    CMessageBoxToStream& operator=(const CMessageBoxToStream&) = delete;

private:
    MessageBoxSink m_previous;
};
