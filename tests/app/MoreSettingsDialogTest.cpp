/*
 * Drives the "More settings" dialog the way a user would: it fills fields found by their key and
 * presses OK or Cancel. It then checks the ExtensionSettings object the dialog edits. The dialog
 * reads that object when it initialises and writes into it only when OK is pressed and every value
 * is accepted. Refusals come through the message observer installed in SetUp, which stores their
 * text in messages instead of showing a box. Values the file held but could not be parsed go back
 * out as kept texts through FormatExtensionSettings, until the user changes them.
 */
#include "monitor/app/CMoreSettingsDlg.h"
#include "platform/dialog/MessageBox.h"
#include "tests/platform/ini/TemporaryDirectory.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

using namespace moresettings;

// The dialog as a user meets it: fields by key, OK and Cancel by click.
class MoreSettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = dialog::SetMessageObserver(
            [this](const std::string&, const std::string& text) { messages.push_back(text); });
        // These values differ from the defaults, so the checks below can tell that the dialog
        // shows the settings it was given.
        settings.alarmHysteresis = 0.5;
        settings.mailSecurity = MailSecurity::Tls;
        settings.metricsListen = "127.0.0.1:9464";
        dialog.Initialise();
    }
    void TearDown() override { dialog::SetMessageObserver(previous); }

    // The field of the key.
    static int Field(const char* key) {
        // Field ids are consecutive from firstFieldId, in the order of ExtensionKeys; a key that
        // is not listed gives -1.
        const std::vector<ExtensionKey>& keys = ExtensionKeys();
        for (std::size_t index = 0; index < keys.size(); ++index) {
            if (keys[index].name == key) {
                return firstFieldId + static_cast<int>(index);
            }
        }
        return -1;
    }
    void Click(int id) { dialog.Item<QAbstractButton>(id)->click(); }

    ExtensionSettings settings;
    // Members are built in declaration order, so settings exists before the dialog that edits it;
    // the changes after OK show up in this same object.
    CMoreSettingsDlg dialog{settings};
    std::vector<std::string> messages;
    dialog::MessageObserver previous;
};

TEST_F(MoreSettingsDialogTest, ShowsTheSettingsAndTakesGoodValuesOnOk) {
    EXPECT_FALSE(dialog.IsDlgButtonChecked(Field("DesktopNotify")));
    EXPECT_EQ(dialog.GetDlgItemText(Field("AlarmHysteresis")), "0.50");
    EXPECT_EQ(dialog.ComboGetItemText(Field("MailSecurity"),
                                      dialog.ComboGetCurSel(Field("MailSecurity"))),
              "tls");
    // A port of 0 is shown as "0", not as an empty field.
    EXPECT_EQ(dialog.GetDlgItemText(Field("MailPort")), "0");
    EXPECT_EQ(dialog.GetDlgItemText(Field("MetricsListen")), "127.0.0.1:9464");
    for (std::size_t index = 0; index < ExtensionKeys().size(); ++index) {
        EXPECT_EQ(dialog.GetDlgItemText(firstHelpId + static_cast<int>(index)),
                  ExtensionKeys()[index].help);
    }

    dialog.CheckDlgButton(Field("DesktopNotify"), true);
    // A quoted program path containing a space followed by an argument is accepted as a command.
    dialog.SetDlgItemText(Field("AlarmCommand"), "\"/opt/my tools/alarm\" now");
    // Combo index 1 is the StartTls choice, as the check on mailSecurity below confirms.
    dialog.ComboSetCurSel(Field("MailSecurity"), 1);
    dialog.SetDlgItemText(Field("MailPort"), "2525");
    dialog.SetDlgItemText(Field("MetricsListen"), "0.0.0.0:9100");
    Click(okId);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dialog.result(), dialog::idOk);
    EXPECT_TRUE(settings.desktopNotify);
    EXPECT_EQ(settings.alarmCommand, "\"/opt/my tools/alarm\" now");
    EXPECT_EQ(settings.mailSecurity, MailSecurity::StartTls);
    EXPECT_EQ(settings.mailPort, 2525);
    // A field left untouched keeps its value, and 0.5 is still shown as "0.50".
    EXPECT_EQ(settings.alarmHysteresis, 0.5);
    EXPECT_EQ(settings.metricsListen, "0.0.0.0:9100");

    // Emptied, the field turns metrics off.
    CMoreSettingsDlg again{settings};
    again.Initialise();
    // An empty listen address is valid and turns metrics off, rather than being refused like a bad
    // address.
    again.SetDlgItemText(Field("MetricsListen"), "");
    again.Item<QAbstractButton>(okId)->click();
    EXPECT_EQ(settings.metricsListen, "");
}

TEST_F(MoreSettingsDialogTest, BadValuesAreNamedAndNothingIsStored) {
    dialog.CheckDlgButton(Field("DesktopNotify"), true);
    dialog.SetDlgItemText(Field("AlarmHysteresis"), "abc");
    dialog.SetDlgItemText(Field("AlarmCommand"), "notify %f");
    dialog.SetDlgItemText(Field("MailCAFile"), "/nowhere/ca.pem");
    dialog.SetDlgItemText(Field("MetricsListen"), "localhost:9464");
    Click(okId);
    // All four bad values are named in a single message, while the valid DesktopNotify change
    // beside them is dropped too.
    ASSERT_EQ(messages.size(), 1u);
    for (const char* key :
         {"AlarmHysteresis \"abc\"", "AlarmCommand \"notify %f\"", "MailCAFile \"/nowhere/ca.pem\"",
          "MetricsListen \"localhost:9464\": not a numeric IPv4 address"}) {
        EXPECT_NE(messages[0].find(key), std::string::npos) << messages[0];
    }
    // A refused OK leaves the dialog open, so Cancel can still end it afterwards.
    EXPECT_NE(dialog.result(), dialog::idOk);
    EXPECT_FALSE(settings.desktopNotify);
    EXPECT_EQ(settings.alarmHysteresis, 0.5);
    EXPECT_EQ(settings.metricsListen, "127.0.0.1:9464");

    Click(cancelId);
    EXPECT_EQ(dialog.result(), dialog::idCancel);
    EXPECT_FALSE(settings.desktopNotify);
}

// Values the file held but the monitor could not take: shown as written, and
// kept as written unless the user changes them.
TEST_F(MoreSettingsDialogTest, TextsKeptFromTheFileStayUntilChanged) {
    std::vector<ExtensionProblem> problems;
    // All three texts fail to parse and come back as problems, but the settings keep them to write
    // back.
    settings = ParseExtensionSettings({{"AlarmHysteresis", "0,5"},
                                       {"MailCAFile", "/etc/kelvo/private-ca.pem"},
                                       {"BackInBandNotice", "yes"}},
                                      problems);
    ASSERT_EQ(problems.size(), 3u);
    auto open = [this] {
        auto opened = std::make_unique<CMoreSettingsDlg>(settings);
        opened->Initialise();
        return opened;
    };

    auto first = open();
    EXPECT_EQ(first->GetDlgItemText(Field("AlarmHysteresis")), "0,5");
    EXPECT_EQ(first->GetDlgItemText(Field("MailCAFile")), "/etc/kelvo/private-ca.pem");
    // A flag that could not be parsed shows as unchecked.
    EXPECT_FALSE(first->IsDlgButtonChecked(Field("BackInBandNotice")));
    first->CheckDlgButton(Field("DesktopNotify"), true);
    first->Item<QAbstractButton>(okId)->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(first->result(), dialog::idOk);
    EXPECT_TRUE(settings.desktopNotify);
    const ExtensionTexts stored = FormatExtensionSettings(settings);
    // Through OK with other changes, each unparsed text reaches the file form exactly as it was
    // read.
    EXPECT_EQ(stored.at("AlarmHysteresis"), "0,5");
    EXPECT_EQ(stored.at("MailCAFile"), "/etc/kelvo/private-ca.pem");
    EXPECT_EQ(stored.at("BackInBandNotice"), "yes");

    // Changed, a field's value replaces the kept text, or is refused as any.
    auto second = open();
    // A changed path is checked like any other; one whose file does not exist is refused, and
    // nothing is stored.
    second->SetDlgItemText(Field("MailCAFile"), "/etc/kelvo/other.pem");
    second->Item<QAbstractButton>(okId)->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("MailCAFile \"/etc/kelvo/other.pem\""), std::string::npos);
    second->SetDlgItemText(Field("MailCAFile"), "");
    second->SetDlgItemText(Field("AlarmHysteresis"), "0.75");
    second->CheckDlgButton(Field("BackInBandNotice"), true);
    second->Item<QAbstractButton>(okId)->click();
    EXPECT_EQ(second->result(), dialog::idOk);
    // Once all three fields hold accepted values, no kept text remains.
    EXPECT_TRUE(settings.keptTexts.empty());
    EXPECT_EQ(settings.alarmHysteresis, 0.75);
    EXPECT_EQ(settings.mailCAFile, "");
    EXPECT_TRUE(settings.backInBandNotice);
}

// The MQTT password is typed as it is and hidden on screen; only the file
// holds it in Base64.
TEST_F(MoreSettingsDialogTest, ThePasswordIsTypedAsItIsAndHiddenOnScreen) {
    const int field = Field("MqttPassword");
    EXPECT_EQ(dialog.Item<QLineEdit>(field)->echoMode(), QLineEdit::Password);
    dialog.SetDlgItemText(field, "n3w p4ss|^|");
    Click(okId);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(settings.mqttPassword, "n3w p4ss|^|");
    // Only the file form is encoded; the field and the settings hold the password as typed.
    EXPECT_EQ(FormatExtensionSettings(settings).at("MqttPassword"), "bjF7NYF4h5D3Wdh=");

    CMoreSettingsDlg again{settings};
    again.Initialise();
    EXPECT_EQ(again.GetDlgItemText(field), "n3w p4ss|^|");
}

} // namespace
} // namespace kelvo
