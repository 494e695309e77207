#pragma once
// The engine's inner steps, which no front end may reach: the tests drive
// the link, the replies and the loaded files through here.
#include "engine/UpgradeEngine.h"

class CEngineTestAccess {
public:
    static CSerialLink& Link(CUpgradeEngine& e) { return e.m_serialPort; }
    static CFileManage& FileManager(CUpgradeEngine& e) { return e.m_fileManage; }
    static BOOL OpenLink(CUpgradeEngine& e, const CString& portName) { return e.OpenLink(portName); }
    static void AbortLink(CUpgradeEngine& e) { e.AbortLink(); }
    static long OnSerialReceived(CUpgradeEngine& e, WPARAM wParam) { return e.OnSerialReceived(wParam, 1); }
    static long OnSerialClosed(CUpgradeEngine& e) { return e.OnSerialClosed(0, 0); }
    static BOOL IsStopSignalled(const CUpgradeEngine& e) { return e.IsStopSignalled(); }
    static BOOL HasJobsLeft(const CUpgradeEngine& e) { return e.HasJobsLeft(); }
    static BOOL IsShortFrame(const CUpgradeEngine& e) { return e.IsShortFrame(); }
};
