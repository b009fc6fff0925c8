/*
 * Builds the "More settings" dialog from the extension key list and moves values between an
 * ExtensionSettings object and the dialog's fields. MakeTemplate lays out a label, a field and a
 * help line for each key in two columns, and MoreSettingsTemplate builds that layout once and
 * shares it. OnInitDialog fills each field from the formatted settings, falling back to the key's
 * default, then records what it showed. FieldTexts reads the fields back by kind, and OnOK parses
 * them and stores the result only when no problem is reported. Secret values are decoded for
 * display and encoded again when read back.
 */
#include "monitor/app/CMoreSettingsDlg.h"

#include "monitor/mail/ZBase64.h"

#include <QStringList>

#include <algorithm>

#include <map>
#include <string>

namespace kelvo {
namespace {

using dialog::ControlKind;
using dialog::ControlTemplate;
using dialog::DialogTemplate;
using dialog::noControlId;
using namespace moresettings;

constexpr int templateId = 140;
// Two columns of keys, so that the dialog fits a small screen; each help text
// may take two lines under its field.
constexpr int columnWidth = 330;
// The two columns plus a 7-unit right margin: 2 * 330 + 7 = 667.
constexpr int width = 2 * columnWidth + 7;
constexpr int rowHeight = 34;
constexpr int labelX = 7;
constexpr int fieldX = 96; // past the longest key name
// The field and its help line fill the rest of the column: 330 - 96 = 234.
constexpr int fieldWidth = columnWidth - fieldX;
constexpr int choiceWidth = 70;

ControlTemplate Control(int id, ControlKind kind, const std::string& caption, int x, int y, int w,
                        int h, unsigned styles = dialog::StyleNone) {
    return ControlTemplate{id, kind, caption, {x, y, w, h}, styles, true, {}};
}

DialogTemplate MakeTemplate() {
    DialogTemplate made{templateId, "More settings", width, 0, "SimSun", 9, false, {}};
    const std::vector<ExtensionKey>& keys = ExtensionKeys();
    // The first column takes the larger half. With 5 keys, rows is 3: indices 0 to 2 go left and 3
    // to 4 go right. With no keys the loop never runs, so the modulo by zero below is not reached.
    const std::size_t rows = (keys.size() + 1) / 2;
    int bottom = 0;
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const ExtensionKey& key = keys[index];
        const int field = firstFieldId + static_cast<int>(index);
        const int x = index < rows ? 0 : columnWidth;
        // The row within the column. Index 3 with 3 rows gives 3 % 3 = 0, so y = 7, the top of the
        // second column.
        const int y = 7 + static_cast<int>(index % rows) * rowHeight;
        made.controls.push_back(Control(noControlId, ControlKind::Static, key.name, x + labelX,
                                        y + 2, fieldX - labelX, 8));
        switch (key.kind) {
        case ExtensionKeyKind::Flag:
            made.controls.push_back(
                Control(field, ControlKind::CheckBox, "", x + fieldX, y, 12, 10));
            break;
        case ExtensionKeyKind::Choice: {
            ControlTemplate list =
                Control(field, ControlKind::DropDownList, "", x + fieldX, y, choiceWidth, 60);
            list.items = key.choices;
            made.controls.push_back(list);
            break;
        }
        case ExtensionKeyKind::Text:
            made.controls.push_back(
                Control(field, ControlKind::Edit, "", x + fieldX, y, fieldWidth, 12));
            break;
        case ExtensionKeyKind::Secret:
            made.controls.push_back(Control(field, ControlKind::Edit, "", x + fieldX, y, fieldWidth,
                                            12, dialog::StylePassword));
            break;
        }
        made.controls.push_back(Control(firstHelpId + static_cast<int>(index), ControlKind::Static,
                                        key.help, x + fieldX, y + 14, fieldWidth, 18,
                                        dialog::StyleWordWrap));
        // Tracks where the lowest row ends. With 3 rows, the last starts at 7 + 2 * 34 = 75 and
        // ends at 109.
        bottom = std::max(bottom, y + rowHeight);
    }
    const int y = bottom;
    // OK sits one button and gap left of Cancel: 667 - 114 = 553, while Cancel starts at 667 - 57
    // = 610.
    made.controls.push_back(Control(okId, ControlKind::DefaultPushButton, "OK",
                                    width - 2 * (50 + 7), y + 2, 50, 14, dialog::StyleGroupStart));
    made.controls.push_back(
        Control(cancelId, ControlKind::PushButton, "Cancel", width - 50 - 7, y + 2, 50, 14));
    // The height leaves room for the buttons' 14 units and a 7-unit margin below them.
    made.height = y + 2 + 14 + 7;
    return made;
}

} // namespace

const DialogTemplate& MoreSettingsTemplate() {
    // A function-local static, built on the first call and shared by every dialog made afterwards.
    static const DialogTemplate made = MakeTemplate();
    return made;
}

CMoreSettingsDlg::CMoreSettingsDlg(ExtensionSettings& settings, QWidget* parent)
    : Dialog(MoreSettingsTemplate(), parent), settings(settings) {}

bool CMoreSettingsDlg::OnInitDialog() {
    OnControlEvent(okId, dialog::ControlEvent::Clicked, [this] { OnOK(); });
    OnControlEvent(cancelId, dialog::ControlEvent::Clicked, [this] { OnCancel(); });
    const ExtensionTexts texts = FormatExtensionSettings(settings);
    const std::vector<ExtensionKey>& keys = ExtensionKeys();
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const ExtensionKey& key = keys[index];
        const int field = firstFieldId + static_cast<int>(index);
        const auto found = texts.find(key.name);
        // A key the formatted settings lack shows its fallback text.
        const std::string text = found == texts.end() ? key.fallback : found->second;
        switch (key.kind) {
        case ExtensionKeyKind::Flag:
            CheckDlgButton(field, text == "1");
            break;
        case ExtensionKeyKind::Choice:
            // Selects the entry whose text equals the value, so with duplicates the last match
            // wins. When nothing matches, no selection is made here.
            for (int entry = 0; entry < ComboGetCount(field); ++entry) {
                if (ComboGetItemText(field, entry) == text) {
                    ComboSetCurSel(field, entry);
                }
            }
            break;
        case ExtensionKeyKind::Text:
            SetDlgItemText(field, text);
            break;
        case ExtensionKeyKind::Secret:
            SetDlgItemText(field, ZBase64::DecodeText(text.c_str()));
            break;
        }
    }
    // Taken after filling and in the same form FieldTexts returns, with secrets encoded again.
    // OnOK compares against these texts to tell which fields were left alone.
    shownTexts = FieldTexts();
    return true;
}

ExtensionTexts CMoreSettingsDlg::FieldTexts() const {
    ExtensionTexts texts;
    const std::vector<ExtensionKey>& keys = ExtensionKeys();
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const ExtensionKey& key = keys[index];
        const int field = firstFieldId + static_cast<int>(index);
        switch (key.kind) {
        case ExtensionKeyKind::Flag:
            texts[key.name] = IsDlgButtonChecked(field) ? "1" : "0";
            break;
        case ExtensionKeyKind::Choice: {
            const int selected = ComboGetCurSel(field);
            // A list with nothing selected reads as the key's fallback.
            texts[key.name] = selected < 0 ? key.fallback : ComboGetItemText(field, selected);
            break;
        }
        case ExtensionKeyKind::Text:
            texts[key.name] = GetDlgItemText(field);
            break;
        case ExtensionKeyKind::Secret:
            texts[key.name] = ZBase64::EncodeText(GetDlgItemText(field).c_str());
            break;
        }
    }
    return texts;
}

void CMoreSettingsDlg::OnOK() {
    ExtensionTexts texts = FieldTexts();
    // A kept text whose field was left as shown stays as the file has it: it
    // is neither taken nor refused now.
    std::map<std::string, std::string, std::less<>> untouched;
    // A kept text is set aside only when its field exists and reads exactly as it did at opening.
    // It then bypasses parsing and keeps its raw text.
    for (const auto& [key, text] : settings.keptTexts) {
        const auto field = texts.find(key);
        const auto shown = shownTexts.find(key);
        if (field != texts.end() && shown != shownTexts.end() && field->second == shown->second) {
            untouched.emplace(key, text);
            texts.erase(field);
        }
    }
    std::vector<ExtensionProblem> problems;
    ExtensionSettings taken = ParseExtensionSettings(texts, problems);
    // Any problem refuses the whole set. The message lists each bad key and the caller's settings
    // stay untouched while the dialog stays open.
    if (!problems.empty()) {
        std::string message = "Nothing was changed:";
        for (const ExtensionProblem& problem : problems) {
            message += "\n" + problem.key + " \"" + problem.text + "\": " + problem.reason + ".";
        }
        MessageBox(message);
        return;
    }
    taken.keptTexts = std::move(untouched);
    // settings refers to the caller's object, so this assignment is how the values reach it.
    settings = std::move(taken);
    EndDialog(dialog::idOk);
}

} // namespace kelvo
