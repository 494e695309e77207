/*
 * Reads the arguments in one pass, setting a field per flag, and stops with usage text at the
 * first unknown or valueless option, or when --simulate meets a port.
 */
#include "win/WindowOptions.h"

bool ParseWindowOptions(const std::vector<std::string>& args, WINDOW_OPTIONS& options, std::string& strError)
{
    // Index 0 is the program's own name, so parsing starts at 1.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--unpaced") {
            options.bUnpaced = true;
        } else if (arg == "--simulate") {
            options.bSimulate = true;
        } else if (arg == "--port" && i + 1 < args.size()) {
            options.strPort = args[++i];
        } else if (arg.rfind("--port=", 0) == 0 && arg.size() > 7) {
            options.strPort = arg.substr(7);
        } else {
            strError = (arg == "--port" ? "选项 --port 缺少通讯口名称.\n" : "未知的选项: " + arg + "\n") + WINDOW_USAGE;
            return false;
        }
    }
    if (options.bSimulate && !options.strPort.empty()) {
        strError = std::string("选项 --simulate 与 --port 不能同时使用.\n") + WINDOW_USAGE;
        return false;
    }
    return true;
}
