#pragma once
// The message-box texts of the upgrade-file loaders, exactly as the
// operator sees them. Tests compare against these constants.

constexpr const char* TEXT_UNKNOWN_HEX_RECORD_TYPE = "Unknown hex record type\n";
constexpr const char* TEXT_FILE_FORMAT_ERROR = "文件格式错误";
constexpr const char* TEXT_NO_REMOTE_DATA = "没有遥控器数据";
constexpr const char* TEXT_OLD_REMOTE_FILE = "V2.0版本不再支持旧版本遥控器升级文件。请重新选择。";
constexpr const char* TEXT_TOO_MANY_BLOCKS = "文件超过6个.请重新选择";
constexpr const char* TEXT_IMAGE_FULL = "需要存储的数据超过了最大容量";
constexpr const char* TEXT_NO_REMOTE_RECORDS = "无遥控器数据";
constexpr const char* TEXT_INVALID_HEX_DIGIT = "无效的二进制字符";
