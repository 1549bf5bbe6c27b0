// The stored form of scenes: every element kind through its own serialisation and back, the
// sizes the chunks take, and the files a reader must refuse without reading past what it holds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "Common/vgs/MMChankList.h"
#include "Common/vgs/VGScene.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VgsKit.h"

namespace {

using TestSupport::CTempDir;
using TestSupport::ParseVgsBytes;
using TestSupport::VgsBytes;

// The result expected when the data ends too early: a cut chunk, a count larger than its chunk can
// hold, or a file too small for one chunk header.
constexpr HRESULT kShortRead = MakeHr(0x80070026);

// Reads one element back from the bytes as a chunk of exactly that many bytes.
HRESULT ReadBack(const CTempDir& dir, const Tools::Bytes& bytes, CVGSIO* element) {
    // The reader takes a file handle, so the bytes go through a real file. Each call writes the
    // same file name again, and the handle is closed before returning so that the next call can do
    // so.
    const auto path = dir.Write("element.bin", std::string(bytes.begin(), bytes.end()));
    const HANDLE file = CreateFileW(Platform::Utf8ToUtf16(path.string()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HRESULT hr = ReadElement(element, file, static_cast<DWORD>(bytes.size()));
    CloseHandle(file);
    return hr;
}

Tools::Bytes Written(CVGSIO& element) {
    Tools::Bytes bytes;
    // An EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(WriteElement(&element, &bytes), S_OK);
    return bytes;
}

// The parameters get values that differ in size, sign and type, so that a record read back with
// two fields swapped or one skipped does not match. Fields not set here keep their defaults.
SMotionRecord Record(DWORD command, float time, INT p0, float p2) {
    SMotionRecord record;
    record.command = command;
    record.time = time;
    record.param0 = p0;
    record.param1 = 1;
    record.param2 = p2;
    record.param5 = -p2;
    record.param7 = 0xABCD;
    return record;
}

// Each element is filled, written, read into a fresh element and written again. Comparing the two
// byte strings covers the stored fields without naming each one. A field that both the writer and
// the reader left out would still pass that comparison, so the sizes at the end pin the layout to
// fixed numbers.
TEST(VGSFormatTest, EveryElementKindRoundTripsAtItsStoredSize) {
    CTempDir dir;
    struct SCase {
        const char* kind;
        std::function<std::unique_ptr<CVGSElement>()> make;  // a fresh element of the kind
        std::function<void(CVGSElement*)> fill;               // every field away from its default
    };
    const SCase cases[] = {
        {"BAGR", [] { return std::make_unique<CVGSBackGround>(); },
         [](CVGSElement* e) { static_cast<CVGSBackGround*>(e)->m_Color = {1, 2, 3, 4}; }},
        {"BLOM", [] { return std::make_unique<CVGSBloom>(); },
         [](CVGSElement* e) {
             auto* b = static_cast<CVGSBloom*>(e);
             b->m_BlurRadius = 7, b->m_BloomAdd = 9, b->m_BaseBlend = 11;
         },
        },
        {"LIGT", [] { return std::make_unique<CVGSLight>(); },
         [](CVGSElement* e) {
             auto* l = static_cast<CVGSLight*>(e);
             l->m_Diffuse = {1, 2, 3, 4}, l->m_Specular = {5, 6, 7, 8}, l->m_Ambient = {9, 10, 11, 12};
             l->m_Direction[0] = 0.5f, l->m_Direction[2] = -2;
         },
        },
        {"FOG ", [] { return std::make_unique<CVGSFog>(); },
         [](CVGSElement* e) {
             auto* f = static_cast<CVGSFog*>(e);
             f->m_Start = 3, f->m_End = 9, f->m_Color = {4, 3, 2, 1};
         },
        },
        {"CAME", [] { return std::make_unique<CVGSCamera>(); },
         [](CVGSElement* e) {
             auto* c = static_cast<CVGSCamera*>(e);
             c->m_Fov = 1, c->m_NearZ = 2, c->m_FarZ = 3, c->m_Params[3] = 4;
         },
        },
        {"MATL", [] { return std::make_unique<CVGSMaterial>(); },
         [](CVGSElement* e) {
             auto* m = static_cast<CVGSMaterial*>(e);
             m->m_StageFlags = 0x202, m->m_Emissive = {1, 2, 3, 4}, m->m_Power = 3, m->m_AlphaRef = 99;
             // Six UTF-16 units make 12 bytes; the terminator is not copied and has to come from
             // the field itself. The second texture name stays empty, so the empty text is covered
             // too.
             std::memcpy(m->m_Texture[0], u"地面.png", 12);
             // The two motion slots get different numbers of records, 2 and 1, so a reader that
             // mixed up the slots or their counts would be noticed.
             m->m_Motion[0] = {Record(1, 1.5f, 2, 0.25f), Record(7, 0, 0, 0)};
             m->m_Motion[1] = {Record(4, 2, 100, 0.5f)};
         },
        },
        {"MSH ", [] { return std::make_unique<CVGSMesh>(); },
         [](CVGSElement* e) {
             auto* m = static_cast<CVGSMesh*>(e);
             // The five arrays run in parallel, one entry a vertex. The 44 bytes counted below are
             // position 12, normal 12, colour 4 and two texture coordinates of 8.
             for (int i = 0; i < 3; ++i) {
                 m->m_Positions.push_back({float(i), 1, 2});
                 m->m_Normals.push_back({0, 1, 0});
                 m->m_Colors.push_back(0x80FFFFFF + i);
                 m->m_Uv[0].push_back({0.5f * i, 0});
                 m->m_Uv[1].push_back({0, 0.25f * i});
             }
             // The second subset stays without triangles and without a material name, to cover the
             // smallest form a subset can be stored in.
             m->m_Subsets.resize(2);
             m->m_Subsets[0].indices = {0, 1, 2};
             std::memcpy(m->m_Subsets[0].materialName, u"石", 2);
             m->CommitLoaded();
         },
        },
        {"STRC", [] { return std::make_unique<CVGSObject>(); },
         [](CVGSElement* e) {
             auto* o = static_cast<CVGSObject*>(e);
             std::memcpy(o->m_MeshName, u"lamp", 8);
             o->m_DrawOrder = 5, o->m_Position = {1, 2, 3}, o->m_Rotation = {0, 90, 0}, o->m_Scale = {2, 2, 2};
             // Just the last of the three motion slots is filled; the two empty ones must still
             // store their counts.
             o->m_Motion[2] = {Record(3, 4, 1, 90)};
         },
        },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.kind);
        auto element = c.make();
        element->m_Flags = 0x1000013;
        // The stored length counts UTF-16 units, so this name has a length of 3 and takes 4 + 6 =
        // 10 bytes.
        element->SetName(u"名前x");
        c.fill(element.get());
        const Tools::Bytes bytes = Written(*element);
        EXPECT_EQ(element->GetStoredSize(), bytes.size());

        auto read = c.make();
        ASSERT_EQ(ReadBack(dir, bytes, read.get()), S_OK);
        EXPECT_EQ(read->m_Flags, 0x1000013u);
        EXPECT_EQ(std::u16string(read->GetName()), u"名前x");
        // Everything read comes out again byte for byte.
        EXPECT_EQ(Written(*read), bytes);
    }
    // The sizes of the stored form: fixed parts, 4 + 2 x length a text, 40 a motion record, 44 a
    // vertex, 4 + 6 x triangles + a text a subset.
    const DWORD name = 4 + 2 * 3;
    CVGSMaterial material;
    material.SetName(u"名前x");
    // The fill functions cast to a fixed type, so the indices 5, 6 and 7 must go on pointing at
    // the material, mesh and object rows. A row inserted before them means changing these numbers.
    cases[5].fill(&material);
    // 36 fixed, 10 for the name, 16 and 4 for the two texture names, 8 for two motion counts and
    // 120 for three records: 194 bytes.
    EXPECT_EQ(material.GetStoredSize(), 36 + name + (4 + 12) + 4 + 2 * 4 + 40 * 3);
    CVGSMesh mesh;
    mesh.SetName(u"名前x");
    cases[6].fill(&mesh);
    // 18 fixed, 10 for the name and 132 for three vertices. The first subset takes 4 for its
    // count, 6 for three 2-byte indices and 6 for a name of one unit; the empty one takes 8.
    // Together that is 184 bytes.
    EXPECT_EQ(mesh.GetStoredSize(), 18 + name + 44 * 3 + (4 + 6 + 4 + 2) + (4 + 0 + 4));
    CVGSObject object;
    object.SetName(u"名前x");
    cases[7].fill(&object);
    EXPECT_EQ(object.GetStoredSize(), 50 + name + (4 + 8) + 3 * 4 + 40);
    CVGSLight light;
    light.SetName(u"名前x");
    EXPECT_EQ(light.GetStoredSize(), 34 + name);
}

TEST(VGSFormatTest, ChunkSizesNamesAndPads) {
    CTempDir dir;
    // A background takes 18 bytes plus 2 for each unit of its name: "ab" gives 18 + 4 = 22.
    struct SCase {
        const char16_t* name;
        DWORD dataSize;
    } cases[] = {{u"ab", 22}, {u"abc", 24}, {u"", 18}};  // an empty name: its length word alone
    for (const SCase& c : cases) {
        CVGSBackGround background;
        background.SetName(c.name);
        Tools::SVgsScene scene{{Tools::VgsElementChunk("BAGR", background)}};
        const Tools::Bytes file = Tools::BuildVgsFile(scene);
        // The 8 bytes are the chunk header: the data size first, then the four letters of the tag.
        ASSERT_EQ(file.size(), 8 + c.dataSize);  // even: no pad
        DWORD stored = 0;
        std::memcpy(&stored, file.data(), 4);
        EXPECT_EQ(stored, c.dataSize);
        EXPECT_EQ(std::string(file.begin() + 4, file.begin() + 8), "BAGR");
        // The name's length word is at 16: 8 bytes of chunk header and 8 of element head. The
        // starting value is one that no name here can match.
        DWORD length = 0xFFFFFFFF;
        std::memcpy(&length, file.data() + 16, 4);
        EXPECT_EQ(length, std::u16string(c.name).size());
    }
    // A mesh without vertices stores neither arrays nor a subset count.
    CVGSMesh empty;
    empty.SetName(u"m");
    // 14 fixed bytes and 6 for the one-letter name. A mesh with vertices has 18 fixed bytes; the 4
    // missing here are the subset count.
    EXPECT_EQ(Tools::VgsElementChunk("MSH ", empty).data.size(), 14u + 6u);

    // An odd chunk (of a tag the reader passes over) is followed by a pad byte; the next header
    // comes after it.
    CVGSBackGround sky;
    sky.SetName(u"sky");
    sky.m_Color = {10, 20, 30, 0};
    // The first chunk ends at 8 + 3 = 11, and the pad moves the next header to 12. A reader that
    // did not skip the pad would take its size and tag from one byte too early and miss the
    // background.
    Tools::SVgsScene scene{{{"XTRA", {1, 2, 3}}, Tools::VgsElementChunk("BAGR", sky)}};
    Tools::SVgsLayout layout;
    const Tools::Bytes file = Tools::BuildVgsFile(scene, {}, &layout);
    ASSERT_EQ(layout.headers.size(), 2u);
    EXPECT_EQ(layout.headers[1], 12u);
    CVGScene loaded;
    ASSERT_EQ(ParseVgsBytes(dir, file, &loaded), S_OK);
    ASSERT_NE(loaded.GetBackGround(0), nullptr);
    EXPECT_EQ(loaded.GetBackGround(0)->m_Color.b, 30);
}

// Some tests below address the chunks by index: 0 is the background, 1 the material, 2 the mesh
// and 3 the object. Names matter too, since patch offsets count the letters of "ground". Changing
// the order or a name here means adjusting those tests.
constexpr const char* kScene = R"(
background sky
  flags 1
material stone
  flags 0x1001B
mesh ground
  vertex 0 0 0  0 1 0  0xFFFFFFFF  0 0
  vertex 1 0 0  0 1 0  0xFFFFFFFF  1 0
  vertex 1 0 1  0 1 0  0xFFFFFFFF  1 1
  subset stone
  triangle 0 1 2
object floor
  mesh ground
)";

TEST(VGSFormatTest, AFileWithoutObjectsLoadsAndDrawsNothing) {
    CTempDir dir;
    CVGScene scene;
    Tools::SVgsFaults noObjects;
    // The object chunk is left out while the mesh stays, so the scene has something to draw with
    // but nothing that places it. That counts as a complete load.
    noObjects.dropObjects = true;
    ASSERT_EQ(ParseVgsBytes(dir, VgsBytes(kScene, noObjects), &scene), S_OK);
    EXPECT_TRUE(scene.IsLoaded());
    EXPECT_EQ(scene.m_Meshes.elements.size(), 1u);
    EXPECT_TRUE(scene.m_Objects.elements.empty());
    EXPECT_TRUE(scene.GetDrawList().empty());
}

TEST(VGSFormatTest, AChangedNameCharacterFailsItsElementAndTheLoad) {
    CTempDir dir;
    TestSupport::LogCapture log;
    // Chunk 1 is the material: the background before it stays, the material kind is emptied,
    // the kinds after it are not read.
    Tools::SVgsFaults flipped;
    flipped.flipNameOf = 1;
    CVGScene scene;
    EXPECT_EQ(ParseVgsBytes(dir, VgsBytes(kScene, flipped), &scene), E_FAIL);
    EXPECT_FALSE(scene.IsLoaded());
    EXPECT_EQ(scene.m_BackGrounds.elements.size(), 1u);
    EXPECT_NE(scene.m_BackGrounds.names.Find(u"sky"), nullptr);
    EXPECT_TRUE(scene.m_Materials.elements.empty());
    // The list and its name table are emptied together, so a lookup by name cannot lead to an
    // element that is gone.
    EXPECT_EQ(scene.m_Materials.names.GetCount(), 0u);
    EXPECT_TRUE(scene.m_Meshes.elements.empty());
    EXPECT_TRUE(log.HasRecord("check value"));
}

TEST(VGSFormatTest, ACutLastChunkStaysListedAndFailsTheLoad) {
    CTempDir dir;
    const Tools::Bytes whole = VgsBytes(kScene);
    // Five bytes come off the end of the object's data. Its header stays whole, so the chunk can
    // still be found, but reading its contents runs out of file.
    const Tools::Bytes cut(whole.begin(), whole.end() - 5);
    CVGScene scene;
    EXPECT_EQ(ParseVgsBytes(dir, cut, &scene), kShortRead);
    EXPECT_FALSE(scene.IsLoaded());
    EXPECT_TRUE(scene.m_Objects.elements.empty());
    EXPECT_EQ(scene.m_Meshes.elements.size(), 1u);

    const auto path = dir.Write("cut.vgs", std::string(cut.begin(), cut.end()));
    const HANDLE file = CreateFileW(Platform::Utf8ToUtf16(path.string()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The same bytes go straight through the chunk list, to show that the failure above comes from
    // reading the element and not from listing the chunks.
    CMMChankList chunks;
    ASSERT_EQ(chunks.Build(file, static_cast<LONGLONG>(cut.size())), S_OK);
    EXPECT_EQ(chunks.Count(VgsTag("STRC")), 1u);
    EXPECT_EQ(chunks.Count(VgsTag("BAGR")), 1u);
    const SMMChank& last = chunks.Chunks().back();
    EXPECT_EQ(last.tag, VgsTag("STRC"));
    // The listed size is the one in the header, not shortened to what the file holds: header
    // offset, 8 header bytes and data end past the cut. The cast makes the sum in size_t.
    EXPECT_GT(static_cast<size_t>(last.offset) + 8 + last.dataSize, cut.size());
    CloseHandle(file);
}

// Patches a u32 at an offset of the bytes.
void Patch(Tools::Bytes* bytes, size_t offset, DWORD value) {
    // A plain copy works at an unaligned offset too. The four bytes are overwritten in place, so
    // offset + 4 must not go past the end.
    std::memcpy(bytes->data() + offset, &value, 4);
}

TEST(VGSFormatTest, ReadsStayInsideTheirFieldsAndChunks) {
    CTempDir dir;
    TestSupport::LogCapture log;
    // A null patch means that the source text itself makes the case, and a null log text that no
    // message is looked for. Limits are tried from both sides where the table allows: a name of
    // 127 units against 128, object command 9 against 10.
    struct SCase {
        const char* what;
        std::string source;
        std::function<void(Tools::Bytes*, const Tools::SVgsLayout&)> patch;
        HRESULT expected;
        const char* logged;
    };
    const std::string longName(127, 'n');
    // Patch offsets count from the start of a chunk's data, where 8 bytes of element head come
    // before the name. For the mesh the vertex count follows 8 + 4 + 2 x 6 = 24 bytes, the 6 being
    // the letters of "ground". The count 0x10000000 times 44 bytes does not fit in 32 bits, so the
    // check against the chunk must also hold for a product that large.
    const SCase cases[] = {
        {"a name of 127 units", "background " + longName + "\n", nullptr, S_OK, nullptr},
        {"a name of 128 units", "background sky\n",
         [](Tools::Bytes* b, const Tools::SVgsLayout& l) { Patch(b, l.data[0] + 8, 128); }, HR_VGS_CORRUPT,
         "longer than its field"},
        {"a vertex count beyond the chunk", kScene,
         [](Tools::Bytes* b, const Tools::SVgsLayout& l) { Patch(b, l.data[2] + 8 + 4 + 2 * 6, 0x10000000); },
         kShortRead, "vertices"},
        {"a motion count beyond the chunk", "material m\n  motion 0 wait 1\n",
         // head 8 + name 6, stage flags 4, colours 16, power 4, alpha ref 2, two empty texts 8
         [](Tools::Bytes* b, const Tools::SVgsLayout& l) { Patch(b, l.data[0] + 14 + 34, 0x00FFFFFF); },
         kShortRead, "motion records"},
        {"a triangle index at the vertex count", std::string(kScene).replace(std::string(kScene).find("0 1 2"), 5, "0 1 3"),
         nullptr, HR_VGS_CORRUPT, "triangle index 3"},
        {"a material command outside its table", "material m\n  motion 1 #8 1\n", nullptr, HR_VGS_CORRUPT,
         "command 8 of a table of 8"},
        {"the last object command", "object o\n  motion 2 #9 1\n", nullptr, S_OK, nullptr},
        {"an object command outside its table", "object o\n  motion 2 #10 1\n", nullptr, HR_VGS_CORRUPT,
         "command 10 of a table of 10"},
        {"an empty file", kScene, [](Tools::Bytes* b, const Tools::SVgsLayout&) { b->clear(); }, kShortRead,
         "0 bytes hold no chunk"},
        {"a file shorter than a chunk header", kScene, [](Tools::Bytes* b, const Tools::SVgsLayout&) { b->resize(7); },
         kShortRead, "7 bytes hold no chunk"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Tools::SVgsLayout layout;
        // The builder fills in the layout for exactly these bytes, so a patch has to use it before
        // anything is inserted or removed.
        Tools::Bytes bytes = VgsBytes(c.source, {}, &layout);
        if (c.patch) c.patch(&bytes, layout);
        CVGScene scene;
        EXPECT_EQ(ParseVgsBytes(dir, bytes, &scene), c.expected);
        // A refused file must not leave the scene marked as loaded, whatever was read before the
        // fault.
        EXPECT_EQ(scene.IsLoaded(), c.expected == S_OK);
        if (c.logged) {
            // The log is shared by all cases and keeps earlier records, so a new case needs a text
            // that no other case produces.
            EXPECT_TRUE(log.HasRecord(c.logged));
        }
    }
}

}  // namespace
