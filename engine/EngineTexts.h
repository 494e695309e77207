#pragma once
// The operator's log lines that the engine writes, exactly as the operator
// reads them. Tests compare against these constants.

constexpr const char* TEXT_SEARCHING_PORT = "正在寻找通讯口....";
constexpr const char* TEXT_SEARCHING_HOST = "正在寻找主机....";
constexpr const char* TEXT_HOST_CONNECTED = "主机已连接成功.";
constexpr const char* TEXT_READER_FAILED = "监听线程启动失败..";
constexpr const char* TEXT_HOST_DISCONNECTED = "主机已断开....";
constexpr const char* TEXT_REMOTE_STARTED = "开始升级遥控器...";
constexpr const char* TEXT_HOST_STARTED = "开始升级主机程序...";
constexpr const char* TEXT_READ_FAILED = "读数据失败";
constexpr const char* TEXT_UPGRADE_FAILED = "升级失败..";
constexpr const char* TEXT_READ_FAILED_RETRY = "读数据失败,请重新升级";
constexpr const char* TEXT_REMOTE_FILE_ERROR = "升级文件错误,请重新确认...";
constexpr const char* TEXT_REMOTE_SUCCEEDED = "遥控器升级成功.";
constexpr const char* TEXT_HOST_SUCCEEDED = "主机升级成功.";
