/*
 * Checks the path of a layout from property list to IconState and back, and its storage in a file.
 * Parsing refuses a tree of the wrong shape with a named case, but keeps entries it does not
 * understand as they are, so that writing gives them back. Queries walk dock, pages and folders in
 * document order. The layout file tests then encode a state as binary, XML or JSON and decode it
 * again; JSON alone also carries the Home Screen geometry. Most trees come from the shared layout
 * builders, and sampleTree is the one that several of the tests use.
 */
#include <gtest/gtest.h>

#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "PropertyList/Codec.hpp"
#include "support/LayoutBuilders.hpp"

using namespace gridmoor;
using namespace gridmoor::test;
using plist::Array;
using plist::Dictionary;
using plist::Value;

namespace {

// A layout with the shapes a phone sends: a widget in the dock's neighbourhood, a nested
// folder, a widget inside a folder, an app with two icons and unknown keys everywhere.
Value sampleTree() {
    // Keys beyond the id and the name, one of them a date, show whether an app entry is kept whole
    // and not rebuilt from the fields that are understood.
    Value withExtras = Dictionary{{"bundleIdentifier", "com.example.notes"},
                                  {"displayName", "Notes"},
                                  {"bundleVersion", "1.2"},
                                  {"iconModDate", plist::Date{800000000123456}}};
    // The nested folder and the widget stand on the first of two pages, so a walk has to go down
    // into "Deep" and come back before it reaches the sheets app on the second.
    Value outer = folder("Work", {{app("com.example.mail"), folder("Deep", {{app("com.example.deep")}}), widget()},
                                  {app("com.example.sheets")}});
    // A key that the model has no field for; the test of changed folder pages looks for it after
    // writing.
    outer.asDictionary()->set("unknownFolderKey", 42);
    // List 0 is the dock and the other three are pages. The mail app is in the folder and again on
    // the last page, the second page is empty, and the last one holds a string and an array, which
    // are no dictionaries.
    return tree({
        {app("com.example.phone"), app("com.example.safari")},
        {withExtras, outer, widget("com.example.clock"), app("com.example.notes2")},
        {},
        {app("com.example.mail"), "a string entry", Array{1, 2}},
    });
}

}  // namespace

TEST(IconState, TreeShapeFaultsRaiseTheirCase) {
    struct Case {
        const char* name;
        Value tree;
        IconStateError::Case expected;
        const char* description;
    };
    // The index counts the dock as list 0, so {2} is the second page. A folder without a
    // "displayName" is reported with an empty name. The last case fixes the order of checks: the
    // faulty inner folder comes before the "x" in the outer one's pages, yet "Outer" is reported,
    // so a folder's own pages are all checked before those within them.
    const Case cases[] = {
        {"top-level dictionary", Dictionary{}, IconStateError::TopLevelNotArray{}, "topLevelNotArray"},
        {"top-level empty array", Array{}, IconStateError::Empty{}, "empty"},
        {"string list at index 2", Array{Array{}, Array{}, "x"}, IconStateError::ListNotArray{2}, "listNotArray(index: 2)"},
        {"folder without iconLists", tree({{Dictionary{{"listType", "folder"}, {"displayName", "Work"}}}}),
         IconStateError::FolderPagesNotArray{"Work"}, "folderPagesNotArray(name: \"Work\")"},
        {"folder with string iconLists",
         tree({{Dictionary{{"listType", "folder"}, {"displayName", "Work"}, {"iconLists", "x"}}}}),
         IconStateError::FolderPagesNotArray{"Work"}, "folderPagesNotArray(name: \"Work\")"},
        {"folder page that is no array",
         tree({{Dictionary{{"listType", "folder"}, {"iconLists", Array{Array{}, "x"}}}}}),
         IconStateError::FolderPagesNotArray{""}, "folderPagesNotArray(name: \"\")"},
        {"fault in a nested folder",
         tree({{}, {folder("Outer", {{Dictionary{{"listType", "folder"}, {"displayName", "Inner"}}}})}}),
         IconStateError::FolderPagesNotArray{"Inner"}, "folderPagesNotArray(name: \"Inner\")"},
        {"faulty outer folder holding a faulty inner one",
         tree({{}, {Dictionary{{"listType", "folder"}, {"displayName", "Outer"},
                               {"iconLists", Array{Array{Dictionary{{"listType", "folder"}, {"displayName", "Inner"}}}, "x"}}}}}),
         IconStateError::FolderPagesNotArray{"Outer"}, "folderPagesNotArray(name: \"Outer\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            IconState::fromPlistObject(c.tree);
            // Reached only when nothing was thrown. Unlike FAIL it doesn't leave the test, so the
            // remaining cases still run. An exception of another type isn't caught here and ends
            // the test as failed.
            ADD_FAILURE() << "parsed";
        } catch (const IconStateError& e) {
            // The case and its text are compared separately, because the description is spelt out
            // by hand in the table and could drift from the case.
            EXPECT_EQ(e, IconStateError(c.expected));
            EXPECT_EQ(e.description(), c.description);
        }
    }
}

TEST(IconState, BytesThatAreNoPropertyListRaiseTheReadersError) {
    const std::string text = "not a plist";
    // The reader's own error comes through as it is and is not turned into an IconStateError, so
    // callers of parse have two kinds of error to handle.
    EXPECT_THROW(IconState::parse(Bytes(text.begin(), text.end())), plist::Error);
}

TEST(IconState, EntriesAreClassifiedByTheirKeys) {
    struct Case {
        const char* name;
        Value entry;
        const char* kind;  // "app", "folder" or "other"
    };
    // A string bundle id is looked at first and settles it, whatever the list type says. With a
    // number in its place the entry is not an app, and a list type has to be exactly "folder".
    // Entries that fail both tests become "other" and raise no error.
    const Case cases[] = {
        {"bundle id wins over folder type",
         Dictionary{{"bundleIdentifier", "a.b"}, {"listType", "folder"}, {"iconLists", Array{}}}, "app"},
        {"numeric bundle id", Dictionary{{"bundleIdentifier", 5}}, "other"},
        {"folder type in other case", Dictionary{{"listType", "Folder"}, {"iconLists", Array{}}}, "other"},
        {"list type not a string", Dictionary{{"listType", 1}}, "other"},
        {"widget", widget(), "other"},
        {"string", "text", "other"},
        {"array", Array{1}, "other"},
        {"folder", Dictionary{{"listType", "folder"}, {"iconLists", Array{Array{}}}}, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IconItem item = IconItem::fromPlistObject(c.entry);
        const char* kind = item.app() ? "app" : item.folder() ? "folder" : "other";
        EXPECT_STREQ(kind, c.kind);
        // Whatever the kind, the entry has to come back unchanged; the numeric bundle id and the
        // odd "Folder" are not corrected on the way.
        EXPECT_EQ(item.plistObject(), c.entry);
    }
    // A folder without a name has an empty one, while an app whose name is not a string has none
    // at all. Callers have to tell "" from nullopt.
    const IconItem unnamed = IconItem::fromPlistObject(Dictionary{{"listType", "folder"}, {"iconLists", Array{}}});
    EXPECT_EQ(unnamed.folder()->name, "");
    EXPECT_EQ(unnamed.displayName(), "");
    EXPECT_EQ(IconItem::fromPlistObject(Dictionary{{"bundleIdentifier", "a"}, {"displayName", 3}}).displayName(), std::nullopt);
}

TEST(IconState, QueriesFollowDocumentOrder) {
    const IconState state = IconState::fromPlistObject(sampleTree());
    // ASSERT stops the test here, since the indexing further down would run past the end of a
    // shorter list.
    ASSERT_EQ(state.lists.size(), 4u);
    EXPECT_EQ(state.dock().size(), 2u);
    ASSERT_EQ(state.pages().size(), 3u);
    EXPECT_EQ(state.pages()[1].size(), 4u);
    EXPECT_TRUE(state.pages()[2].empty());  // empty pages are kept

    // Duplicates stay: the mail app is listed where the folder stands and again for the last page.
    // The folder's apps come between notes and notes2, where the folder itself is, and not after
    // the page.
    EXPECT_EQ(state.allBundleIds(), (std::vector<std::string>{
                                        "com.example.phone", "com.example.safari", "com.example.notes",
                                        "com.example.mail", "com.example.deep", "com.example.sheets",
                                        "com.example.notes2", "com.example.mail"}));
    // The widget beside the folder, the one inside it, the string and the array entries.
    EXPECT_EQ(state.otherItemCount(), 4u);

    // An outer folder comes before the ones inside it, and nested folders are listed beside it in
    // one flat result.
    const auto folders = state.folders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].name, "Work");
    EXPECT_EQ(folders[0].pages.size(), 2u);
    EXPECT_EQ(folders[1].name, "Deep");

    // The same queries on one item cover only what is in it, the folder itself included: folders()
    // gives Work and Deep, and the one other item is the widget on its first page.
    const IconItem& work = state.pages()[1][1];
    EXPECT_EQ(work.allBundleIds(), (std::vector<std::string>{"com.example.mail", "com.example.deep", "com.example.sheets"}));
    EXPECT_EQ(work.otherItemCount(), 1u);
    EXPECT_EQ(work.folders().size(), 2u);
    EXPECT_EQ(state.pages()[1][0].allBundleIds(), (std::vector<std::string>{"com.example.notes"}));
    EXPECT_EQ(state.pages()[1][0].displayName(), "Notes");
    EXPECT_EQ(state.pages()[1][2].displayName(), std::nullopt);
}

TEST(IconState, OnlyAnEmptyDock) {
    // One list is enough for a valid layout. It is the dock, so there are no pages; only a tree
    // with no list at all is refused as empty.
    const IconState state = IconState::fromPlistObject(Array{Array{}});
    EXPECT_TRUE(state.dock().empty());
    EXPECT_TRUE(state.pages().empty());
    EXPECT_TRUE(state.allBundleIds().empty());
}

TEST(IconState, SerialiseAndParseGiveBackTheTreeRead) {
    const Value original = sampleTree();
    const IconState state = IconState::fromPlistObject(original);
    EXPECT_EQ(state.plistObject(), original);
    const Bytes bytes = state.serialize();
    // serialize has to give byte for byte what the general writer gives for plistObject(), so a
    // change to how folders are written has to be made on both ways.
    EXPECT_EQ(bytes, plist::writeBinary(state.plistObject()));  // the direct writer builds the same tree
    EXPECT_EQ(plist::read(bytes), original);
    EXPECT_EQ(IconState::parse(bytes), state);
}

TEST(IconState, ChangedFolderPagesAreWrittenAndOtherKeysKept) {
    IconState state = IconState::fromPlistObject(sampleTree());
    // A reference into the state itself, so the two changes below are what gets written; a copy
    // would leave the state as it was read.
    IconItem::Folder& work = *state.lists[1][1].folder();
    work.pages.pop_back();
    work.name = "Renamed";  // the name is not written back: renaming sets "displayName" in raw

    // Copied out of the tree, so the checks below don't depend on how long the object from
    // plistObject() lives.
    const Dictionary written = *state.lists[1][1].plistObject().asDictionary();
    EXPECT_EQ(state.serialize(), plist::writeBinary(state.plistObject()));
    // The two changes end differently: "iconLists" is built from the pages, so one of two is left,
    // while "displayName" still comes from the raw entry and says "Work".
    EXPECT_EQ(written.find("iconLists")->asArray()->size(), 1u);
    EXPECT_EQ(*written.find("displayName"), Value("Work"));
    EXPECT_EQ(*written.find("unknownFolderKey"), Value(42));
    EXPECT_EQ(written.begin()->first, "listType");  // keys keep their order
}

TEST(LayoutFile, EveryFormGivesBackTheLayoutAndOldJsonIsToldApart) {
    // Dates, data and UIDs have no type of their own in JSON, so the JSON form has to mark them in
    // order to give them back. The "$odd" key checks that an ordinary key with a dollar sign
    // survives that as well.
    const IconState layout = IconState::fromPlistObject(plist::Array{
        plist::Array{plist::Dictionary{{"bundleIdentifier", "a"}, {"iconModDate", plist::Date{800000000123456}}}},
        plist::Array{plist::Dictionary{{"bundleIdentifier", "b"}, {"blob", plist::Data{1, 2, 3}}, {"uid", plist::Uid{4}}},
                     plist::Dictionary{{"elementType", "widget"}, {"gridSize", "small"}, {"$odd", true}}}});
    for (LayoutFormat format : {LayoutFormat::binary, LayoutFormat::json}) {
        const Bytes bytes = encodeLayout(layout, format);
        EXPECT_EQ(decodeLayout(bytes), layout) << formatName(format);
        EXPECT_FALSE(isLossyJson(bytes)) << formatName(format);
    }
    // A bare array whose date is plain text: nothing in it says that the value was ever a date, so
    // it can't be turned back into the same layout.
    const std::string old = R"([[{"bundleIdentifier": "a", "iconModDate": "2026-05-09T06:13:20Z"}]])";
    EXPECT_TRUE(isLossyJson(Bytes(old.begin(), old.end())));
    // The version is beyond the 1 that is read further down. Such a file is refused as a whole,
    // even though its lists could be read.
    const std::string future = R"({"format": "arranzo-layout", "version": 9, "lists": [[]]})";
    EXPECT_THROW(decodeLayout(Bytes(future.begin(), future.end())), plist::Error);
}

TEST(LayoutFile, JsonKeepsTheHomeScreenTheLayoutWasMadeOn) {
    const IconState layout = state({{app("d")}, {app("a"), widget(), folder("F", {{app("b")}})}});
    HomeScreenGeometry zoomed = HomeScreenGeometry::iPhone;
    zoomed.rows = 5;
    zoomed.screenWidth = 375;
    zoomed.screenHeight = 667;
    // One geometry is a class default and one is not, so a record that kept nothing but the device
    // class would fail on the second.
    for (const HomeScreenGeometry& geometry : {HomeScreenGeometry::iPad, zoomed}) {
        const Bytes bytes = encodeLayout(layout, LayoutFormat::json, geometry);
        EXPECT_EQ(decodeGeometry(bytes), geometry) << geometry.columns << " × " << geometry.rows;
        EXPECT_EQ(decodeLayout(bytes), layout);  // the record beside the lists changes nothing of them
        EXPECT_FALSE(isLossyJson(bytes));
    }

    // JSON written without one, and the phone's own forms, which drop what they cannot hold.
    for (LayoutFormat format : {LayoutFormat::json, LayoutFormat::binary, LayoutFormat::xml}) {
        // JSON gets no geometry, while binary and XML are handed one. Those two have to drop it
        // without an error and still give the layout back.
        const std::optional<HomeScreenGeometry> given = format == LayoutFormat::json ? std::nullopt : std::optional(HomeScreenGeometry::iPad);
        const Bytes bytes = encodeLayout(layout, format, given);
        EXPECT_EQ(decodeGeometry(bytes), std::nullopt) << formatName(format);
        EXPECT_EQ(decodeLayout(bytes), layout) << formatName(format);
    }
    // A bare array has no place for a record. That is the normal state of such a file, so the
    // answer is nullopt and not an error.
    const std::string fixture = R"([[{"bundleIdentifier": "a"}]])";
    EXPECT_EQ(decodeGeometry(Bytes(fixture.begin(), fixture.end())), std::nullopt);

    // Builds a layout file that is valid but for its "homeScreen" value, so a throw below can only
    // be due to that value.
    const auto file = [](const std::string& homeScreen) {
        const std::string text = R"({"format": "arranzo-layout", "version": 1, "homeScreen": )" + homeScreen + R"(, "lists": [[]]})";
        return Bytes(text.begin(), text.end());
    };
    // A value that is present but no object is an error, null included; only a file without the
    // key gives nullopt. This is stricter than geometryFromRecord, which answers a record that is
    // no dictionary with the iPhone's default and a note.
    for (const char* notAnObject : {"5", "\"iPad\"", "[]", "null"}) {
        EXPECT_THROW(decodeGeometry(file(notAnObject)), plist::Error) << notAnObject;
    }
    // A damaged record is read as a record is: its class's default for what it cannot use.
    EXPECT_EQ(decodeGeometry(file(R"({"deviceClass": "iPad", "homeScreenIconColumns": 99})")), HomeScreenGeometry::iPad);
}
