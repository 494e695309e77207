#pragma once
// The flasher's own operator lines, for the ends the window's log has no
// line for: each is the failure's own line in the log and in --json.
constexpr const char* FLASH_TEXT_TIMED_OUT = "设备长时间无应答,升级失败.";
constexpr const char* FLASH_TEXT_REFUSED_TOO_OFTEN = "主机多次拒收同一数据块,升级失败.";
