/*
 * Reads, checks and writes the [Extensions] settings. ExtensionKeys lists every key with its
 * stored default and dialog help; ParseExtensionSettings runs each present text through that key's
 * parser, and a rejected text leaves the field at its default, adds an ExtensionProblem and is
 * copied into keptTexts. FormatExtensionSettings turns fields back into texts and lays keptTexts
 * over them, so a rejected value is written back unchanged, and the writer leaves a file without
 * the section untouched while every value is at its default.
 */
#include "monitor/core/ExtensionSettings.h"

#include "monitor/core/ListenAddress.h"
#include "monitor/core/TextNumbers.h"
#include "monitor/mail/ZBase64.h"
#include "monitor/mqtt/MqttMessages.h"
#include "platform/autostart/ExecLine.h"
#include "platform/ini/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace kelvo {
namespace {

using Kind = ExtensionKeyKind;

// Only space and tab count as blanks; a CR or other control character stays in place and, in
// parsers that call HoldsControl, rejects the value.
constexpr std::string_view blanks = " \t";

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // An all-blank or empty text returns early, since substr would throw on a start of npos; "  ab
    // " has first 2 and last 3, so the length is 3 - 2 + 1 = 2, giving "ab".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Each parser gives the value, or nothing and the reason in `reason`.
std::optional<bool> ParseFlag(std::string_view text, std::string& reason) {
    text = Trim(text);
    if (text == "1" || text == "0") {
        return text == "1";
    }
    reason = "not 1 or 0";
    return std::nullopt;
}

// A control character has no place in a command or a path typed on one line,
// and a lone CR would end the line when the file is read again.
bool HoldsControl(std::string_view text) {
    // The cast to unsigned keeps UTF-8 bytes of 0x80 and above, negative as a signed char, from
    // counting as control characters; a tab inside the text is rejected, though Trim has removed
    // those at the ends.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::optional<std::string> ParseCommand(std::string_view text, std::string& reason) {
    text = Trim(text);
    if (HoldsControl(text)) {
        reason = "it holds a control character";
        return std::nullopt;
    }
    // Only the split's problem text is used; the value kept is the whole trimmed line, not the
    // split words.
    const autostart::ExecLine line = autostart::SplitExecLine(text);
    if (!line.problem.empty()) {
        reason = line.problem;
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<double> ParseHysteresis(std::string_view text, std::string& reason) {
    text = Trim(text);
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value) || value < 0.0) {
        reason = "not a number of 0 or more";
        return std::nullopt;
    }
    // Kept as it is stored, with two decimals, so that memory and file agree.
    return std::round(value * 100.0) / 100.0;
}

std::optional<MailSecurity> ParseSecurity(std::string_view text, std::string& reason) {
    text = Trim(text);
    // The accepted texts are exactly MailSecurityText of the three modes, compared
    // case-sensitively, so reading matches what FormatExtensionSettings writes.
    for (const MailSecurity security :
         {MailSecurity::None, MailSecurity::StartTls, MailSecurity::Tls}) {
        if (text == MailSecurityText(security)) {
            return security;
        }
    }
    reason = "not none, starttls or tls";
    return std::nullopt;
}

std::optional<int> ParsePort(std::string_view text, std::string& reason) {
    text = Trim(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number beyond int fails with an error from from_chars; 0 is allowed, since the key's help
    // says it picks the port by the security.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > 65535) {
        reason = "not a port from 0 to 65535";
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> ParseCaFile(std::string_view text, std::string& reason) {
    const std::string path(Trim(text));
    // Empty means the system's authorities and is returned before any file check.
    if (path.empty()) {
        return path;
    }
    if (HoldsControl(path)) {
        reason = "it holds a control character";
        return std::nullopt;
    }
    struct stat status {};
    // The file must exist now, be a regular file and be readable by this process; otherwise Take
    // keeps the text, so a file on a disk not yet mounted is not lost.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::access(path.c_str(), R_OK) != 0) {
        reason = "no readable file there";
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> ParseListen(std::string_view text, std::string& reason) {
    text = Trim(text);
    // Empty turns the feature off and needs no parsing; other text must pass ParseListenAddress,
    // whose result is dropped and the trimmed text stored. ParseBroker below follows the same
    // rule.
    if (text.empty() || ParseListenAddress(text, reason)) {
        return std::string(text);
    }
    return std::nullopt;
}

std::optional<std::string> ParseBroker(std::string_view text, std::string& reason) {
    text = Trim(text);
    if (text.empty() || ParseBrokerAddress(text, reason)) {
        return std::string(text);
    }
    return std::nullopt;
}

std::optional<bool> ParseMqttSecurity(std::string_view text, std::string& reason) {
    text = Trim(text);
    // The stored choice becomes the bool mqttTls: "tls" true, "none" false, anything else a
    // problem.
    if (text == "none" || text == "tls") {
        return text == "tls";
    }
    reason = "not none or tls";
    return std::nullopt;
}

std::optional<std::string> ParseLine(std::string_view text, std::string& reason) {
    text = Trim(text);
    if (HoldsControl(text)) {
        reason = "it holds a control character";
        return std::nullopt;
    }
    return std::string(text);
}

// A USB port as sysfs names it ("1-1.4"), or a simulated one ("sim-2"): the
// value goes into a path-like name, so nothing beyond these characters.
std::optional<std::string> ParseThermometerPort(std::string_view text, std::string& reason) {
    text = Trim(text);
    // Only ASCII letters, digits, hyphen and dot pass, up to 64 characters; the empty text passes
    // too, as all_of is true on it, and means every thermometer.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '.';
    });
    if (!plain || text.size() > 64) {
        reason = "not a USB port such as 1-1.4";
        return std::nullopt;
    }
    return std::string(text);
}

// The password is stored Base64 and held decoded; FormatExtensionSettings encodes it again with
// ZBase64::EncodeText.
std::optional<std::string> ParseStoredPassword(std::string_view text, std::string&) {
    const std::string stored(Trim(text));
    return ZBase64::DecodeText(stored.c_str());
}

std::optional<std::string> ParseTopic(std::string_view text, std::string& reason) {
    text = Trim(text);
    // Unlike the broker and listen address, empty text gets no pass here: IsPublishTopic alone
    // judges every topic text.
    if (IsPublishTopic(text, reason)) {
        return std::string(text);
    }
    return std::nullopt;
}

// Takes one key's text through its parser into the field; a missing text
// leaves the default, a bad one too, with a problem and the text kept.
template <class Value, class Field>
void Take(const ExtensionTexts& texts, std::string_view key, Field& field,
          std::optional<Value> (*parse)(std::string_view, std::string&),
          ExtensionSettings& settings, std::vector<ExtensionProblem>& problems) {
    // A key absent from the map leaves its field at the struct default and adds nothing to
    // keptTexts.
    const auto found = texts.find(key);
    if (found == texts.end()) {
        return;
    }
    std::string reason;
    // Value is deduced from the parser's return type, so one template serves the bool, int,
    // double, enum and string fields.
    if (std::optional<Value> value = parse(found->second, reason)) {
        field = std::move(*value);
    } else {
        // The problem records the text as read, untrimmed; keptTexts stores it trimmed, as
        // WriteExtensionSettings would write it anyway.
        problems.push_back({std::string(key), found->second, reason});
        settings.keptTexts.insert_or_assign(std::string(key), std::string(Trim(found->second)));
    }
}

// A linear search giving the empty text for a name not in the list; it supplies the default quoted
// in DescribeProblem.
std::string FallbackText(std::string_view key) {
    for (const ExtensionKey& known : ExtensionKeys()) {
        if (known.name == key) {
            return known.fallback;
        }
    }
    return {};
}

} // namespace

const std::vector<ExtensionKey>& ExtensionKeys() {
    // A function-local static built on the first call, so the reference returned stays valid for
    // the program's life.
    static const std::vector<ExtensionKey> keys{
        {"DesktopNotify",
         "0",
         Kind::Flag,
         {},
         "Show a desktop notification when the temperature leaves the alarm band."},
        {"AlarmCommand",
         "",
         Kind::Text,
         {},
         "Run on alarm and clear, without a shell; quote like a desktop entry's Exec line."},
        {"BackInBandNotice",
         "0",
         Kind::Flag,
         {},
         "Also tell when it is back in band: a notification and one \"Clear\" mail."},
        {"FaultNotice",
         "0",
         Kind::Flag,
         {},
         "Tell when no temperature came for a whole mail interval, and when readings resume."},
        {"AlarmHysteresis",
         "0.00",
         Kind::Text,
         {},
         "How far inside the band it must come back to clear, in the display unit."},
        {"MailSecurity",
         "none",
         Kind::Choice,
         {"none", "starttls", "tls"},
         "none: in clear; starttls, tls: encrypted, the server's certificate checked."},
        {"MailPort",
         "0",
         Kind::Text,
         {},
         "SMTP port; 0 takes 25, 587 or 465 by the security above."},
        {"MailCAFile",
         "",
         Kind::Text,
         {},
         "PEM file of the authorities to trust for the mail server; empty: the system's."},
        {"MetricsListen",
         "",
         Kind::Text,
         {},
         "Metrics, taken at start: 127.0.0.1:9464 this machine, 0.0.0.0:9464 all; empty: off."},
        {"MqttBroker",
         "",
         Kind::Text,
         {},
         "MQTT broker, taken at start: host or host:port (1883); empty: off."},
        {"MqttSecurity",
         "none",
         Kind::Choice,
         {"none", "tls"},
         "none: in clear; tls: encrypted, the broker's certificate and name checked."},
        {"MqttCAFile",
         "",
         Kind::Text,
         {},
         "PEM file of the authorities to trust for the broker; empty: the system's."},
        {"MqttUser", "", Kind::Text, {}, "User name at the broker; empty: no login."},
        {"MqttPassword", "", Kind::Secret, {}, "Password at the broker (stored Base64)."},
        {"MqttTopic", "", Kind::Text, {}, "Base topic; empty: kelvo/<host name>."},
        {"HomeAssistantDiscovery",
         "1",
         Kind::Flag,
         {},
         "Announce the thermometers to Home Assistant through MQTT discovery."},
        {"Thermometer",
         "",
         Kind::Text,
         {},
         "Only the thermometer at this USB port (such as 1-1.4), taken at start; empty: all."},
        {"AllThermometers",
         "0",
         Kind::Flag,
         {},
         "Also read every other listed thermometer on each pass, into metrics by port."},
    };
    return keys;
}

ExtensionSettings ParseExtensionSettings(const ExtensionTexts& texts,
                                         std::vector<ExtensionProblem>& problems) {
    ExtensionSettings settings;
    // Each key in ExtensionKeys needs its own line here and in FormatExtensionSettings; a key
    // missing from the latter is written by WriteExtensionSettings as its fallback text.
    Take(texts, "DesktopNotify", settings.desktopNotify, ParseFlag, settings, problems);
    Take(texts, "AlarmCommand", settings.alarmCommand, ParseCommand, settings, problems);
    Take(texts, "BackInBandNotice", settings.backInBandNotice, ParseFlag, settings, problems);
    Take(texts, "FaultNotice", settings.faultNotice, ParseFlag, settings, problems);
    Take(texts, "AlarmHysteresis", settings.alarmHysteresis, ParseHysteresis, settings, problems);
    Take(texts, "MailSecurity", settings.mailSecurity, ParseSecurity, settings, problems);
    Take(texts, "MailPort", settings.mailPort, ParsePort, settings, problems);
    Take(texts, "MailCAFile", settings.mailCAFile, ParseCaFile, settings, problems);
    Take(texts, "MetricsListen", settings.metricsListen, ParseListen, settings, problems);
    Take(texts, "MqttBroker", settings.mqttBroker, ParseBroker, settings, problems);
    Take(texts, "MqttSecurity", settings.mqttTls, ParseMqttSecurity, settings, problems);
    Take(texts, "MqttCAFile", settings.mqttCAFile, ParseCaFile, settings, problems);
    Take(texts, "MqttUser", settings.mqttUser, ParseLine, settings, problems);
    Take(texts, "MqttPassword", settings.mqttPassword, ParseStoredPassword, settings, problems);
    Take(texts, "MqttTopic", settings.mqttTopic, ParseTopic, settings, problems);
    Take(texts, "HomeAssistantDiscovery", settings.homeAssistantDiscovery, ParseFlag, settings,
         problems);
    Take(texts, "Thermometer", settings.thermometer, ParseThermometerPort, settings, problems);
    Take(texts, "AllThermometers", settings.allThermometers, ParseFlag, settings, problems);
    return settings;
}

ExtensionTexts FormatExtensionSettings(const ExtensionSettings& settings) {
    // Each field becomes its stored text: flags through FormatFlag, hysteresis with two decimals,
    // MqttSecurity from the bool, the password encoded again.
    ExtensionTexts texts{
        {"DesktopNotify", FormatFlag(settings.desktopNotify)},
        {"AlarmCommand", settings.alarmCommand},
        {"BackInBandNotice", FormatFlag(settings.backInBandNotice)},
        {"FaultNotice", FormatFlag(settings.faultNotice)},
        {"AlarmHysteresis", FormatFixed2(settings.alarmHysteresis)},
        {"MailSecurity", MailSecurityText(settings.mailSecurity)},
        {"MailPort", std::to_string(settings.mailPort)},
        {"MailCAFile", settings.mailCAFile},
        {"MetricsListen", settings.metricsListen},
        {"MqttBroker", settings.mqttBroker},
        {"MqttSecurity", settings.mqttTls ? "tls" : "none"},
        {"MqttCAFile", settings.mqttCAFile},
        {"MqttUser", settings.mqttUser},
        {"MqttPassword", ZBase64::EncodeText(settings.mqttPassword.c_str())},
        {"MqttTopic", settings.mqttTopic},
        {"HomeAssistantDiscovery", FormatFlag(settings.homeAssistantDiscovery)},
        {"Thermometer", settings.thermometer},
        {"AllThermometers", FormatFlag(settings.allThermometers)},
    };
    // Kept texts overwrite the formatted ones, so a rejected key is written back as the user left
    // it while its field still holds the default.
    for (const auto& [key, text] : settings.keptTexts) {
        texts.insert_or_assign(key, text);
    }
    return texts;
}

std::string DescribeProblem(const ExtensionProblem& problem) {
    // The quoted default is the key's fallback text, such as "0.00" for AlarmHysteresis;
    // problem.text is the text as read, untrimmed.
    return "[" + std::string(extensionsSection) + "] " + problem.key + "=" + problem.text +
           " is not used (" + problem.reason + "); the default \"" + FallbackText(problem.key) +
           "\" applies, and the file keeps the value until it is changed in More settings";
}

ExtensionSettings ReadExtensionSettings(const IniFile& file,
                                        std::vector<ExtensionProblem>& problems) {
    ExtensionTexts texts;
    for (const ExtensionKey& key : ExtensionKeys()) {
        // Only listed keys are read, and only when the file holds them; other keys in the section
        // are neither read here nor touched by WriteExtensionSettings.
        if (std::optional<std::string> text = file.GetWrittenString(extensionsSection, key.name)) {
            texts.emplace(key.name, std::move(*text));
        }
    }
    return ParseExtensionSettings(texts, problems);
}

void WriteExtensionSettings(const ExtensionSettings& settings, IniFile& file) {
    const ExtensionTexts texts = FormatExtensionSettings(settings);
    // A file that never had the section gets none while every setting is at
    // its default, so that it stays exactly as the monitor always wrote it.
    std::vector<ExtensionProblem> ignored;
    // The default texts come from parsing an empty map and formatting the result, so the
    // comparison follows the struct defaults and ExtensionKeys without a second list.
    const bool defaults = texts == FormatExtensionSettings(ParseExtensionSettings({}, ignored));
    // Any listed key already in the file means the section exists, and then the whole set is
    // written even at defaults, so stored values get updated.
    const bool anyStored =
        std::any_of(ExtensionKeys().begin(), ExtensionKeys().end(), [&](const ExtensionKey& key) {
            return file.GetWrittenString(extensionsSection, key.name).has_value();
        });
    if (defaults && !anyStored) {
        return;
    }
    // Written as read: the blanks at the ends, which a read drops, are
    // dropped here too, and nothing else is added or taken off.
    for (const ExtensionKey& key : ExtensionKeys()) {
        // Every listed key is written; the fallback branch covers a key that
        // FormatExtensionSettings does not produce.
        const auto found = texts.find(key.name);
        file.SetString(extensionsSection, key.name,
                       Trim(found == texts.end() ? key.fallback : found->second));
    }
}

} // namespace kelvo
