/*
 * Turns the result of a write-back into one journal entry and hands it to JournalWrite. The
 * outcome picks the form: a new user, a list of changed fields, or an empty string, which
 * JournalWriteBack takes as success without writing.
 */
#include "door/userfile/change_journal.h"

#include "door/state/journal.h"

namespace {

std::string ValueText(const UserField& field, const UserRecord& record) {
    const std::string text = FieldValueText(field, record);
    return field.kind == FieldKind::Text ? JournalQuoted(text) : text;
}

std::string UserText(const WriteBackResult& result) {
    // The name after the write, so a renamed user is listed under the new one.
    return "user " + std::to_string(result.number) + " " + JournalQuoted(result.after.Name.View());
}

}  // namespace

std::string ChangeJournalEntry(const WriteBackResult& result) {
    switch (result.outcome) {
        case WriteBackOutcome::Appended: return UserText(result) + ": new user";
        case WriteBackOutcome::Written: {
            std::string entry = UserText(result) + ":";
            const char* separator = " ";
            for (const UserField* f : result.changed) {
                entry += separator;
                separator = ", ";
                // Decided before ValueText is called, so neither the old nor the new password gets
                // into the entry.
                if (f->kind == FieldKind::Password)
                    entry += std::string(f->name) + " changed";
                else
                    entry += std::string(f->name) + " " + ValueText(*f, result.before) + " -> " +
                             ValueText(*f, result.after);
            }
            return entry;
        }
        default: return {};
    }
}

bool JournalWriteBack(const WriteBackResult& result) {
    const std::string entry = ChangeJournalEntry(result);
    return entry.empty() || JournalWrite(entry);
}
