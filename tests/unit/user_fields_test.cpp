// What the write-back counts as a change of a field: a text's length and
// its characters within it (a length above the room read as the room),
// never the bytes past its length; a number's bytes; a switch's own bit.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "door/record/user_fields.h"
#include "tests/support/fixtures.h"

namespace {

const UserField& Field(const char* name) {
    for (const UserField& f : UserFields())
        if (std::string(f.name) == name) return f;
    ADD_FAILURE() << "no field " << name;
    return UserFields()[0];
}

UserRecord With(UserRecord r, const std::function<void(UserRecord&)>& change) {
    change(r);
    return r;
}

TEST(UserFields, AChangeIsAChangeOfValue) {
    // HELSINKI with NULs behind it, as many BBS programs leave a text.
    const UserRecord base = Fixtures::MakeUser(
        {.name = "SMITH ", .location = "HELSINKI", .password = "SECRET", .security = 10});
    const struct {
        const char* what;
        const char* field;
        std::function<void(UserRecord&)> change;
        bool differs;
    } cases[] = {
        {"blanks behind the text where NULs were", "Location",
         [](UserRecord& r) { r.Location.AssignPadded("HELSINKI"); }, false},
        {"other bytes behind an empty text", "BusinessPhone",
         [](UserRecord& r) { std::memset(r.BusinessPhone.chars, 'Z', 12); }, false},
        {"a shorter text whose characters stay behind it", "Location",
         [](UserRecord& r) { r.Location.Assign("HELSINK"); }, true},
        {"one character within the length", "Location",
         [](UserRecord& r) { r.Location.chars[7] = 'Y'; }, true},
        {"a trailing blank within the length taken off", "Name",
         [](UserRecord& r) { r.Name.AssignPadded("SMITH"); }, true},
        {"a trailing blank kept, blanks behind it", "Name",
         [](UserRecord& r) { r.Name.AssignPadded("SMITH "); }, false},
        {"the password padded with blanks", "Password",
         [](UserRecord& r) { r.Password.AssignPadded("SECRET"); }, false},
        {"the password typed over", "Password",
         [](UserRecord& r) { r.Password.AssignPadded("SECRES"); }, true},
        {"a number", "Credit", [](UserRecord& r) { r.Credit.Set(1); }, true},
        {"another switch of the same byte", "NoKill", [](UserRecord& r) { r.Attribute ^= kDeleted; }, false},
        {"the switch itself", "NoKill", [](UserRecord& r) { r.Attribute ^= kNoKill; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const UserRecord changed = With(base, c.change);
        EXPECT_EQ(FieldDiffers(Field(c.field), base, changed), c.differs);
        EXPECT_EQ(FieldDiffers(Field(c.field), changed, base), c.differs);
    }
}

// A length byte above the room reads as the room, on either side.
TEST(UserFields, ALengthAboveTheRoomIsTheRoom) {
    const UserRecord full = Fixtures::MakeUser({.homePhone = "555-0100-999"});
    const struct {
        std::uint8_t length;
        bool differs;
    } cases[] = {{12, false}, {13, false}, {40, false}, {255, false}, {11, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.length));
        const UserRecord damaged = With(full, [&c](UserRecord& r) { r.HomePhone.length = c.length; });
        EXPECT_EQ(FieldDiffers(Field("HomePhone"), full, damaged), c.differs);
    }
}

// The untouched new user is the template by value: texts left with blanks
// behind them and the bytes no field holds do not touch it.
TEST(UserFields, TheNewUserTemplateByValue) {
    const UserRecord blank = NewUserTemplate();
    EXPECT_FALSE(AnyFieldDiffers(blank, With(blank, [](UserRecord& r) {
                                     r.Name.AssignPadded("New User");
                                     r.Location.AssignPadded("Location");
                                     r.Password.AssignPadded("");
                                     r.BusinessPhone.AssignPadded("");
                                     r.HomePhone.AssignPadded("");
                                 })));
    EXPECT_FALSE(AnyFieldDiffers(blank, With(blank, [](UserRecord& r) { r.Reserved2[0] = 1; })));
    EXPECT_TRUE(AnyFieldDiffers(blank, With(blank, [](UserRecord& r) { r.Name.AssignPadded("New Use"); })));
    EXPECT_TRUE(AnyFieldDiffers(blank, With(blank, [](UserRecord& r) { r.Security.Set(1); })));
}

}  // namespace
