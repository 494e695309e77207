#pragma once
// Numbers of the window's resources and controls. Other code and the tests
// reach a control by these ids, the way the commands are mapped.

constexpr int IDD_PELORUN_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;

constexpr int IDC_STATIC = -1;
constexpr int IDC_EXIT = 1;             // "退出", the default button (IDOK)
constexpr int IDC_LIST_LOG = 1000;
constexpr int IDC_CLEAR_LOG = 1001;     // a command only; no control carries it
constexpr int IDC_EDIT_REMOTE_FILE = 1003;
constexpr int IDC_EDIT_HOST_FILE = 1004;
constexpr int IDC_OPEN_HOST_FILE = 1005;
constexpr int IDC_OPEN_REMOTE_FILE = 1006;
constexpr int IDC_START_UPGRADE = 1007;
constexpr int IDC_CHECK_UPGRADE_REMOTE = 1010;
constexpr int IDC_CHECK_UPGRADE_HOST = 1011;
constexpr int IDC_CHECK_VERIFY = 1012;
constexpr int IDC_PROGRESS = 1013;
