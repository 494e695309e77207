/*
 * Tests how rows from a device query become port records. Row builds a COMPORT_ROW with a fixed
 * interface path and an optional location, and Listed runs a list of rows through AddComPortRows
 * into a fresh list. The tests check which rows become records, and how the display name,
 * description and USB note are filled. They also check what each failed query step throws and what
 * it leaves behind. AdapterComName and AdapterComNames pick adapter ports by their exact display
 * name and read the COM number from it.
 */
#include "serial/ComPortRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char16_t ADAPTER16[] = u"Prolific USB-to-Serial Comm Port";

// Every row gets the same interface path, with both the friendly-name and description flags set;
// the location counts as present only when it is not empty.
COMPORT_ROW Row(std::u16string friendly, std::u16string description, std::u16string location = u"")
{
    COMPORT_ROW row;
    row.strInterfacePath = u"\\\\?\\usb#vid_067b&pid_2303#5&1&2#{86e0d1e0-8089-11d0-9ce4-08003e301f73}";
    row.bHasFriendlyName = true;
    row.strFriendlyName = std::move(friendly);
    row.bHasDescription = true;
    row.strDeviceDesc = std::move(description);
    row.bHasLocation = !location.empty();
    row.strLocation = std::move(location);
    return row;
}

// Builds an adapter row whose friendly name is the fixed adapter text followed by " (COMn)", so 12
// gives "... (COM12)". It carries a hub-port location, which does not start with "USB".
COMPORT_ROW Adapter(int number)
{
    return Row(std::u16string(ADAPTER16) + u" (COM" + CString::Format("%d", number).Units() + u")", ADAPTER16,
               u"Port_#0001.Hub_#0003");
}

// Each call starts from an empty list and a query with no failed step, so only the rows decide the
// result.
SSerInfoList Listed(std::vector<COMPORT_ROW> rows)
{
    SSerInfoList list;
    COMPORT_QUERY query;
    query.rows = std::move(rows);
    AddComPortRows(list, query);
    return list;
}

} // namespace

TEST(ComPortRows, AnInterfaceDeviceBecomesARecordWithTheInterfacePath)
{
    const SSerInfoList list = Listed({Adapter(5)});
    ASSERT_EQ(list.GetSize(), 1);
    // The record opens the interface path, not a COM name; strComName is left empty.
    EXPECT_EQ(list[0].strOpenPath, CString(Adapter(5).strInterfacePath));
    EXPECT_TRUE(list[0].strComName.IsEmpty());
    EXPECT_EQ(list[0].strDisplayName, CString(u"Prolific USB-to-Serial Comm Port (COM5)"));
    EXPECT_EQ(list[0].strDescription, CString(ADAPTER16));
    EXPECT_FALSE(list[0].bOnUsb);  // "Port_#…" is a hub port's location, not "USB…"
}

TEST(ComPortRows, ADeviceWithoutFriendlyNameOrDescriptionGetsNoRecord)
{
    // A row missing either the friendly name or the description is dropped, so only the third
    // adapter becomes a record.
    COMPORT_ROW noName = Adapter(3);
    noName.bHasFriendlyName = false;
    COMPORT_ROW noDescription = Adapter(4);
    noDescription.bHasDescription = false;
    const SSerInfoList list = Listed({noName, noDescription, Adapter(6)});
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0].strDisplayName, CString(u"Prolific USB-to-Serial Comm Port (COM6)"));
}

TEST(ComPortRows, UsbNoteComesFromALocationStartingWithUsb)
{
    // "USB Serial Converter" starts with "USB", so that port gets the USB note; a lowercase "usb"
    // and a missing location do not.
    const SSerInfoList list = Listed({Row(u"A (COM1)", u"A", u"USB Serial Converter"), Row(u"B (COM2)", u"B", u"usb"),
                                      Row(u"C (COM3)", u"C")});
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_TRUE(list[0].bOnUsb);
    EXPECT_FALSE(list[1].bOnUsb);  // the comparison is exact
    EXPECT_FALSE(list[2].bOnUsb);
}

// With an empty description, the trailing " (...)" is cut only when all three hold: ")" is the
// last character, no earlier ")" appears, and " (" is not at the start. Otherwise the whole
// display name is used.
TEST(ComPortRows, AnEmptyDescriptionIsTheDisplayNameWithoutItsPortPart)
{
    struct CASE {
        std::u16string display;
        std::u16string expected;
    };
    const std::vector<CASE> cases{
        {u"Communications Port (COM1)", u"Communications Port"},
        {u"Port (left) (COM2)", u"Port (left) (COM2)"},  // a ")" before the last character
        {u" (COM3)", u" (COM3)"},                        // " (" at the start
        {u"Plain", u"Plain"},
    };
    for (const CASE& c : cases) {
        COMPORT_ROW row = Row(c.display, u"");
        const SSerInfoList list = Listed({row});
        ASSERT_EQ(list.GetSize(), 1);
        EXPECT_EQ(list[0].strDescription.ToUtf8(), CString(c.expected).ToUtf8()) << CString(c.display).ToUtf8();
    }
}

// Each failing step throws a CString naming the API call, with the error number in hex: 0x103
// gives "err=103" and 0x7a gives "err=7a". Rows gathered before the failure stay in the list.
TEST(ComPortRows, AFailedQueryKeepsTheRowsBeforeItAndThrowsItsText)
{
    struct CASE {
        COMPORT_QUERY_STEP step;
        unsigned long error;
        const char* text;
    };
    const std::vector<CASE> cases{
        {COMPORT_QUERY_CLASS_DEVS, 0x5, "SetupDiGetClassDevs failed. (err=5)"},
        {COMPORT_QUERY_ENUM_INTERFACES, 0x103, "SetupDiEnumDeviceInterfaces failed. (err=103)"},
        {COMPORT_QUERY_INTERFACE_DETAIL, 0x7a, "SetupDiGetDeviceInterfaceDetail failed. (err=7a)"},
    };
    for (const CASE& c : cases) {
        COMPORT_QUERY query;
        query.rows = {Row(u"Other (COM1)", u"")};
        query.failedStep = c.step;
        query.ulError = c.error;
        SSerInfoList list;
        try {
            AddComPortRows(list, query);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const CString& why) {
            EXPECT_EQ(why.ToUtf8(), c.text);
        }
        ASSERT_EQ(list.GetSize(), 1);
        EXPECT_TRUE(list[0].strDescription.IsEmpty()) << "records are not completed after a failure";
    }
}

// label names the generated test, rows go through Listed, and expected is AdapterComName's UTF-8
// result, or "" when no adapter is found.
struct CHOICE_CASE {
    const char* label;
    std::vector<COMPORT_ROW> rows;
    const char* expected;
};

class AdapterChoice : public ::testing::TestWithParam<CHOICE_CASE> {};

TEST_P(AdapterChoice, TakesTheComNameOfTheFirstAdapter)
{
    EXPECT_EQ(AdapterComName(Listed(GetParam().rows)).ToUtf8(), GetParam().expected);
}

// The last argument turns each label into the test name, so labels must be unique identifiers.
// Matching is exact: the upper-case name gives "", and so does an adapter name without "(COMn)".
INSTANTIATE_TEST_SUITE_P(
    Rows, AdapterChoice,
    ::testing::Values(
        CHOICE_CASE{"adapter_second_of_two", {Row(u"Communications Port (COM1)", u""), Adapter(3)}, "COM3"},
        CHOICE_CASE{"two_digit_port", {Adapter(12)}, "COM12"},
        CHOICE_CASE{"first_of_two_adapters", {Adapter(7), Adapter(4)}, "COM7"},
        CHOICE_CASE{"other_ports_only",
                    {Row(u"Communications Port (COM1)", u""), Row(u"USB Serial Port (COM9)", u"USB Serial Port")},
                    ""},
        CHOICE_CASE{"no_ports", {}, ""},
        CHOICE_CASE{"name_in_another_letter_case", {Row(u"PROLIFIC USB-TO-SERIAL COMM PORT (COM5)", u"")}, ""},
        CHOICE_CASE{"adapter_without_com_number", {Row(u"Prolific USB-to-Serial Comm Port", u"")}, ""}),
    [](const auto& param) { return std::string(param.param.label); });

// --all-adapters on Windows: a station per adapter port, named as Device
// Manager shows it.
TEST(AdapterStations, AreNamedByTheirComPorts)
{
    // The adapter row without a COM number and the other port are skipped, leaving COM7 and COM12
    // in list order.
    const SSerInfoList list = Listed({Row(u"Communications Port (COM1)", u""), Adapter(7),
                                      Row(u"Prolific USB-to-Serial Comm Port", u""), Adapter(12)});
    EXPECT_EQ(AdapterComNames(list), (std::vector<std::string>{"COM7", "COM12"}));
    // A list with no adapter-named port gives an empty vector, not an error.
    EXPECT_TRUE(AdapterComNames(Listed({Row(u"USB Serial Port (COM9)", u"USB Serial Port")})).empty());
}
