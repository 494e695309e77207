/*
 * One process-wide sink sits behind a mutex. AfxMessageBox copies the sink under the lock and then
 * calls the copy, so a sink swapped in the meantime does not change a box that is already showing.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex g_sinkLock;

int PrintToStderr(const CString& text, UINT)
{
    std::string line = text.ToUtf8();
    // A newline is added only when the text lacks one, so consecutive messages never run together
    // on one line.
    if (line.empty() || line.back() != '\n') line.push_back('\n');
    std::fputs(line.c_str(), stderr);
    return IDOK;
}

MessageBoxSink& CurrentSink()
{
    static MessageBoxSink sink = PrintToStderr;
    return sink;
}

} // namespace

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink)
{
    std::lock_guard lock(g_sinkLock);
    MessageBoxSink previous = std::move(CurrentSink());
    // An empty sink puts the standard-error printer back, so AfxMessageBox never calls an empty
    // function.
    CurrentSink() = sink ? std::move(sink) : MessageBoxSink(PrintToStderr);
    return previous;
}

int AfxMessageBox(const CString& text, UINT type)
{
    MessageBoxSink sink;
    {
        std::lock_guard lock(g_sinkLock);
        sink = CurrentSink();
    }
    // Called outside the lock: a modal box may run for a long time.
    return sink(text, type);
}
