#include "flasher/Console.h"

#include "platform/CString.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

namespace {

// A stream's bytes (UTF-8) handed to the console as UTF-16. A character cut
// by a flush waits for the rest of its bytes.
class CConsoleBuf final : public std::streambuf {
public:
    CConsoleBuf(std::ostream& stream, HANDLE hConsole)
        : m_stream(stream), m_hConsole(hConsole), m_pPrevious(stream.rdbuf(this))
    {
        setp(m_abBuffer, m_abBuffer + sizeof m_abBuffer);
    }
    // The streams are flushed once more when the program ends, after this.
    ~CConsoleBuf() override
    {
        sync();
        m_stream.rdbuf(m_pPrevious);
    }
    CConsoleBuf(const CConsoleBuf&) = delete;
    CConsoleBuf& operator=(const CConsoleBuf&) = delete;

protected:
    int_type overflow(int_type ch) override
    {
        Drain();
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
        return ch;
    }
    int sync() override
    {
        Drain();
        return 0;
    }

private:
    void Drain()
    {
        m_strPending.append(pbase(), static_cast<size_t>(pptr() - pbase()));
        setp(m_abBuffer, m_abBuffer + sizeof m_abBuffer);
        const size_t nComplete = Utf8CompleteLength(m_strPending);
        const std::u16string units = Utf8ToUtf16(std::string_view(m_strPending).substr(0, nComplete));
        m_strPending.erase(0, nComplete);
        DWORD dwWritten = 0;
        if (!units.empty()) {
            ::WriteConsoleW(m_hConsole, units.data(), static_cast<DWORD>(units.size()), &dwWritten, nullptr);
        }
    }

    std::ostream& m_stream;
    HANDLE m_hConsole;
    std::streambuf* m_pPrevious;
    char m_abBuffer[1024];
    std::string m_strPending;
};

bool IsConsole(HANDLE hStream)
{
    DWORD dwMode = 0;
    return hStream != INVALID_HANDLE_VALUE && hStream != nullptr && ::GetConsoleMode(hStream, &dwMode) != 0;
}

bool g_bErrorDrawsBar = false;

} // namespace

void PrepareStandardStreams()
{
    const HANDLE hOut = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE hErr = ::GetStdHandle(STD_ERROR_HANDLE);
    if (IsConsole(hOut)) {
        static CConsoleBuf s_out(std::cout, hOut);
    }
    if (IsConsole(hErr)) {
        static CConsoleBuf s_err(std::cerr, hErr);
        // The bar redraws its line with "\r" and an erase sequence, which a
        // console follows only with virtual-terminal processing (Windows 10).
        DWORD dwMode = 0;
        ::GetConsoleMode(hErr, &dwMode);
        g_bErrorDrawsBar = ::SetConsoleMode(hErr, dwMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }
}

bool ErrorIsTerminal()
{
    return g_bErrorDrawsBar;
}
