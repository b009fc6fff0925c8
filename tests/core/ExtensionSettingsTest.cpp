/*
 * Checks the [Extensions] section, which LoadConfiguration and SaveConfiguration handle alongside
 * ConfigInfo. A load returns one note for each value it does not use, and a bad value falls back
 * to its default on its own, while its text is kept and written back unchanged. A file without the
 * section stays without it while every setting is at its default. Once the section exists, a save
 * writes known keys in place, appends missing keys in a fixed order, and keeps unknown keys and
 * other sections. The last test calls ParseExtensionSettings directly for its number rules and
 * MailPortFor for its port defaults.
 */
#include "monitor/core/ExtensionSettings.h"
#include "monitor/core/ConfigurationStore.h"
#include "tests/platform/ini/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <map>

namespace kelvo {
namespace {

using testing::TemporaryDirectory;

// The page values are fixed, since these tests only look at the Extensions settings.
class NoPages : public ConfigurationPages {
public:
    void SetCurveChecks(bool, bool) override {}
    void GetCurveChecks(bool& inner, bool& outer) override { inner = outer = true; }
    void SetStartupMode(bool) override {}
    bool IsAutoStart() override { return false; }
};

class ExtensionsSection : public ::testing::Test {
protected:
    // Returns the load's notes, one per value that is not used.
    std::vector<std::string> Load() { return LoadConfiguration(state, pages, path); }
    void Save() { ASSERT_TRUE(SaveConfiguration(state, pages, path)); }

    // The section's lines as the file holds them.
    std::string SectionText() const {
        const std::string text = TemporaryDirectory::ReadFile(path);
        // Takes everything from the header to the end of the file, so it assumes the section comes
        // last. It is empty when there is no header.
        const std::size_t start = text.find("[Extensions]");
        return start == std::string::npos ? "" : text.substr(start);
    }

    TemporaryDirectory directory;
    const std::filesystem::path path = directory / "Config.ini";
    MonitorState state;
    NoPages pages;
};

TEST_F(ExtensionsSection, DefaultsChangeNothingAndAreWrittenOut) {
    EXPECT_TRUE(Load().empty());
    const ExtensionSettings& loaded = state.extensions;
    EXPECT_FALSE(loaded.desktopNotify);
    EXPECT_EQ(loaded.alarmCommand, "");
    EXPECT_FALSE(loaded.backInBandNotice);
    EXPECT_FALSE(loaded.faultNotice);
    EXPECT_EQ(loaded.alarmHysteresis, 0.0);
    EXPECT_EQ(loaded.mailSecurity, MailSecurity::None);
    EXPECT_EQ(loaded.mailPort, 0);
    EXPECT_EQ(loaded.mailCAFile, "");
    EXPECT_EQ(loaded.metricsListen, "");
    EXPECT_EQ(loaded.thermometer, "");
    EXPECT_FALSE(loaded.allThermometers);
    // With no security and port 0, the port used is 25.
    EXPECT_EQ(MailPortFor(loaded.mailSecurity, loaded.mailPort), 25);

    // A file without the section keeps without it while everything is at
    // its default: the monitor writes what it always wrote.
    Save();
    EXPECT_EQ(SectionText(), "");
    // With the section present, even holding a single key, the next save writes every key: the
    // existing one in place, then the missing ones in the order below.
    TemporaryDirectory::WriteFile(path, "[ConfigInfo]\n[Extensions]\nDesktopNotify=0\n");
    Save();
    EXPECT_EQ(SectionText(), "[Extensions]\n"
                             "DesktopNotify=0\n"
                             "AlarmCommand=\n"
                             "BackInBandNotice=0\n"
                             "FaultNotice=0\n"
                             "AlarmHysteresis=0.00\n"
                             "MailSecurity=none\n"
                             "MailPort=0\n"
                             "MailCAFile=\n"
                             "MetricsListen=\n"
                             "MqttBroker=\n"
                             "MqttSecurity=none\n"
                             "MqttCAFile=\n"
                             "MqttUser=\n"
                             "MqttPassword=\n"
                             "MqttTopic=\n"
                             "HomeAssistantDiscovery=1\n"
                             "Thermometer=\n"
                             "AllThermometers=0\n");
}

// The CA file must exist before the save, because a MailCAFile naming no readable file is refused
// at the next load.
TEST_F(ExtensionsSection, RoundTripsAndKeepsKeysItDoesNotKnow) {
    const std::filesystem::path authorities = directory / "ca.pem";
    TemporaryDirectory::WriteFile(authorities, "PEM");
    TemporaryDirectory::WriteFile(path, "[Extensions]\nMetricsPath=/probe\n"
                                        "[Other]\nkept=yes\n");
    Load();
    ExtensionSettings& extensions = state.extensions;
    extensions.desktopNotify = true;
    // Enclosing quotes are what the profile rules would strip off.
    extensions.alarmCommand = "\"/opt/my tools/alarm\" \"x;rm -rf y\"";
    extensions.backInBandNotice = true;
    extensions.faultNotice = true;
    extensions.alarmHysteresis = 0.5;
    extensions.mailSecurity = MailSecurity::StartTls;
    extensions.mailPort = 2525;
    extensions.mailCAFile = authorities.string();
    extensions.metricsListen = "0.0.0.0:9100";
    extensions.thermometer = "1-1.4";
    extensions.allThermometers = true;
    Save();

    MonitorState reloaded;
    // An empty list of notes shows that the reload accepted every saved value.
    EXPECT_TRUE(LoadConfiguration(reloaded, pages, path).empty());
    const ExtensionSettings& again = reloaded.extensions;
    EXPECT_TRUE(again.desktopNotify);
    EXPECT_EQ(again.alarmCommand, extensions.alarmCommand);
    EXPECT_TRUE(again.backInBandNotice);
    EXPECT_TRUE(again.faultNotice);
    EXPECT_EQ(again.alarmHysteresis, 0.5);
    EXPECT_EQ(again.mailSecurity, MailSecurity::StartTls);
    EXPECT_EQ(again.mailPort, 2525);
    EXPECT_EQ(again.mailCAFile, authorities.string());
    EXPECT_EQ(again.metricsListen, "0.0.0.0:9100");
    EXPECT_EQ(again.thermometer, "1-1.4");
    EXPECT_TRUE(again.allThermometers);

    const std::string file = TemporaryDirectory::ReadFile(path);
    // The command is written as it was set, with no quoting added.
    EXPECT_NE(file.find("AlarmCommand=\"/opt/my tools/alarm\" \"x;rm -rf y\"\n"),
              std::string::npos);
    EXPECT_NE(file.find("MetricsPath=/probe\n"), std::string::npos);
    EXPECT_NE(file.find("[Other]\nkept=yes\n"), std::string::npos);
}

// The key, the bad text to store, and a phrase the load's note must contain.
struct BadValue {
    const char* key;
    const char* text;
    const char* why; // in the note
};

TEST_F(ExtensionsSection, BadValuesFallBackOneByOne) {
    const BadValue bad[] = {
        {"DesktopNotify", "yes", "not 1 or 0"},
        {"AlarmCommand", "\"unclosed", "not closed"},
        {"BackInBandNotice", "2", "not 1 or 0"},
        {"FaultNotice", "on", "not 1 or 0"},
        {"AlarmHysteresis", "-0.5", "not a number"},
        {"MailSecurity", "ssl", "not none"},
        {"MailPort", "70000", "not a port"},
        {"MailCAFile", "/nowhere/ca.pem", "no readable file"},
        {"MetricsListen", "localhost:9464", "not a numeric IPv4 address"},
        {"MqttBroker", "broker:99999", "not a port"},
        {"MqttSecurity", "starttls", "not none or tls"},
        {"MqttTopic", "kelvo/#", "wildcards"},
        {"HomeAssistantDiscovery", "yes", "not 1 or 0"},
        {"MetricsListen", "127.0.0.1:65536", "not a port"},
        {"MetricsListen", "9464", "no port"},
        {"Thermometer", "../1-1", "not a USB port"},
        {"Thermometer", "1-1 4", "not a USB port"},
    };
    for (const BadValue& value : bad) {
        SCOPED_TRACE(value.text);
        // One bad key beside good ones: only the bad one falls back.
        std::map<std::string, std::string> lines{
            {"DesktopNotify", "1"}, {"AlarmHysteresis", "0.25"}, {"MailSecurity", "tls"}};
        lines[value.key] = value.text;
        std::string section = "[Extensions]\n";
        for (const auto& [key, text] : lines) {
            section += key + "=" + text + "\n";
        }
        TemporaryDirectory::WriteFile(path, section);
        const std::vector<std::string> notes = Load();
        // Exactly one note, because only one value is bad.
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find(std::string(value.key) + "=" + value.text + " is not used ("),
                  std::string::npos)
            << notes[0];
        EXPECT_NE(notes[0].find(value.why), std::string::npos) << notes[0];

        // The value falls back, while its text stays for the file.
        EXPECT_EQ(FormatExtensionSettings(state.extensions).at(value.key), value.text);
        const std::string key = value.key;
        // For example, DesktopNotify=yes leaves the field at its default of false, while for any
        // other key the good "1" gives true.
        EXPECT_EQ(state.extensions.desktopNotify, key != "DesktopNotify");
        EXPECT_EQ(state.extensions.alarmHysteresis, key == "AlarmHysteresis" ? 0.0 : 0.25);
        EXPECT_EQ(state.extensions.mailSecurity,
                  key == "MailSecurity" ? MailSecurity::None : MailSecurity::Tls);
    }
}

// A hand-written section is read as written: a command in quotes from its
// first character to its last stays whole, while [ConfigInfo] keeps the
// profile rules. Bad values stay in the file as the user wrote them, until
// a good value replaces them.
TEST_F(ExtensionsSection, HandWrittenValuesAreReadAndKeptAsWritten) {
    // The ConfigInfo file name loses its enclosing quotes under the profile rules. In Extensions,
    // the spaces around the command are trimmed but its quotes stay. The comma number, the missing
    // CA file and the quoted address give three notes.
    TemporaryDirectory::WriteFile(path, "[ConfigInfo]\nSoundAlarmInnerFile=\"beeps.wav\"\n"
                                        "[Extensions]\n"
                                        "AlarmCommand=  \"/x/hook.sh\" \"a;b c\"  \n"
                                        "AlarmHysteresis=0,5\n"
                                        "MailCAFile=/etc/kelvo/private-ca.pem\n"
                                        "MetricsListen='127.0.0.1:9464'\n");
    const std::vector<std::string> notes = Load();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NE(notes[0].find("the file keeps the value"), std::string::npos) << notes[0];
    EXPECT_EQ(state.innerWaveFile, "beeps.wav");
    EXPECT_EQ(state.extensions.alarmCommand, "\"/x/hook.sh\" \"a;b c\"");
    EXPECT_EQ(state.extensions.alarmHysteresis, 0.0);
    EXPECT_EQ(state.extensions.mailCAFile, "");
    EXPECT_EQ(state.extensions.metricsListen, "");

    Save();
    // Keys from the file stay first, in their order and with their text, with only the command
    // trimmed. The missing keys follow in the fixed order.
    EXPECT_EQ(SectionText(), "[Extensions]\n"
                             "AlarmCommand=\"/x/hook.sh\" \"a;b c\"\n"
                             "AlarmHysteresis=0,5\n"
                             "MailCAFile=/etc/kelvo/private-ca.pem\n"
                             "MetricsListen='127.0.0.1:9464'\n"
                             "DesktopNotify=0\n"
                             "BackInBandNotice=0\n"
                             "FaultNotice=0\n"
                             "MailSecurity=none\n"
                             "MailPort=0\n"
                             "MqttBroker=\n"
                             "MqttSecurity=none\n"
                             "MqttCAFile=\n"
                             "MqttUser=\n"
                             "MqttPassword=\n"
                             "MqttTopic=\n"
                             "HomeAssistantDiscovery=1\n"
                             "Thermometer=\n"
                             "AllThermometers=0\n");

    // Once the authority file is there, the next start takes it.
    const std::filesystem::path authorities = directory / "ca.pem";
    // With the CA file now present, only the hysteresis note remains, so there is one note.
    TemporaryDirectory::WriteFile(authorities, "PEM");
    TemporaryDirectory::WriteFile(path, "[Extensions]\nMailCAFile=" + authorities.string() +
                                            "\nAlarmHysteresis=0,5\n");
    EXPECT_EQ(Load().size(), 1u);
    EXPECT_EQ(state.extensions.mailCAFile, authorities.string());
}

// Values are trimmed, and the hysteresis is rounded to two decimals, so 1.256 becomes 1.26. Empty
// text, letters, a comma, nan, inf and exponent form each give one problem. Port 0 picks 587 for
// StartTls and 465 for Tls, and a nonzero port is kept.
TEST(ExtensionSettings, ReadsValuesAsTheyAreTyped) {
    std::vector<ExtensionProblem> problems;
    const ExtensionSettings settings =
        ParseExtensionSettings({{"AlarmHysteresis", " 1.256 "},
                                {"MailPort", "465"},
                                {"DesktopNotify", "0"},
                                {"MetricsListen", " 127.0.0.1:9464 "}},
                               problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_DOUBLE_EQ(settings.alarmHysteresis, 1.26);
    EXPECT_EQ(settings.mailPort, 465);
    EXPECT_EQ(settings.metricsListen, "127.0.0.1:9464");
    for (const char* text : {"", "abc", "1,5", "nan", "inf", "1e3"}) {
        problems.clear();
        ParseExtensionSettings({{"AlarmHysteresis", text}}, problems);
        EXPECT_EQ(problems.size(), 1u) << text;
    }
    EXPECT_EQ(MailPortFor(MailSecurity::StartTls, 0), 587);
    EXPECT_EQ(MailPortFor(MailSecurity::Tls, 0), 465);
    EXPECT_EQ(MailPortFor(MailSecurity::Tls, 2465), 2465);
}

} // namespace
} // namespace kelvo
