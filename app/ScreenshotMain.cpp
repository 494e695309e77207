// pelorun-screenshot OUT.png: the window after a successful upgrade of both
// parts on the simulated device, for the README. Runs on the offscreen
// platform, so it needs no display; scripts/screenshot.sh drives it.
#include "app/PelorunDlg.h"
#include "dialog/Resource.h"
#include "dialog/Settings.h"
#include "app/ToolkitSetup.h"
#include "engine/EngineTexts.h"
#include "serial/SerialPortEx.h"
#include "samples/SampleFiles.h"
#include "devsim/DeviceSim.h"

#include <QApplication>
#include <QCheckBox>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

constexpr int DEADLINE_MS = 120000;

// What the window's list shows, as the operator reads it.
bool LogHas(const CPelorunDlg& dlg, const char* text)
{
    return dlg.m_listLog.FindStringExact(-1, CString(text)) != LB_ERR;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "pelorun-screenshot: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return Fail("usage: pelorun-screenshot OUT.png");
    // Offscreen unless a display is asked for (the look is checked under X too).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelorun"));
    SetUpWindowToolkit(app);

    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string remote = root + "/遥控器数据.dat";
    const std::string host = root + "/主机程序.JV";
    const std::string settings = root + "/plr_bl.sav";
    if (!WriteSampleRemoteFile(remote) || !WriteSampleHostFile(host)) return Fail("cannot write the sample files");
    WriteSettingsFile(CString(settings), {CString(remote), CString(host)});

    CDeviceSim sim;
    if (!sim.Start()) return Fail("cannot start the simulated device");
    const std::string port = sim.PortPath();
    auto pPort = std::make_unique<CSerialPortEx>();
    pPort->SetDeviceAnswersAtOnce(TRUE);  // the simulated device answers at once
    WINDOW_SETUP setup;
    setup.settingsReadPath = setup.settingsWritePath = CString(settings);
    CPelorunDlg dlg(std::move(pPort), [port] { return CString(port); }, std::move(setup));
    dlg.OnInitDialog();
    dlg.show();
    if (!QTest::qWaitFor([&] { return LogHas(dlg, TEXT_HOST_CONNECTED); }, DEADLINE_MS))
        return Fail("the simulated device did not answer");

    QTest::mouseClick(qobject_cast<QCheckBox*>(dlg.GetDlgItem(IDC_CHECK_UPGRADE_HOST)), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_START_UPGRADE)), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return LogHas(dlg, TEXT_HOST_SUCCEEDED); }, DEADLINE_MS))
        return Fail("the upgrade did not finish");

    const bool bSaved = dlg.grab().save(QString::fromLocal8Bit(argv[1]));
    dlg.done(QDialog::Accepted);
    return bSaved ? 0 : Fail("cannot write the picture");
}
