/*
 * Compiles a line-based scene description into a chunked binary file. CParser builds one element
 * at a time: an unindented line starts it, indented lines fill its fields, and the next unindented
 * element line or the end of the text serialises it into a chunk of the scene. BuildVgsFile then
 * frames the chunks with size, tag and padding, applying the requested faults on the way.
 * WriteVgsFile runs the whole path and stores the bytes. The first error stops the parse and is
 * reported with its line number.
 */
#include "tools/lib/VgsWriter.h"

#include <cstdlib>
#include <memory>
#include <sstream>

#include "Common/vgs/VGSElements.h"
#include "Common/vgs/VGSMesh.h"
#include "Common/vgs/VGSObject.h"
#include "Platform/win/CodePage.h"
#include "tools/lib/FileBytes.h"
#include "tools/lib/SourceNumbers.h"

namespace Tools {

namespace {

// One source line, split in two ways: words serves the numeric fields, while rest serves names and
// texts, which may contain spaces. The number counts from 1 and includes blank and comment lines.
struct SLine {
    size_t number;
    std::string keyword;
    std::vector<std::string> words;  // after the keyword
    std::string rest;                // the text after the keyword, trimmed
};

// Treats a carriage return as blank too, so text with CRLF line ends parses the same.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Holds the state of a single parse. The error is not cleared between runs, so a new parser is
// needed for each text, as ParseVgsSource does.
class CParser {
public:
    bool Run(const std::string& text, SVgsScene* scene, std::string* error);

private:
    // Returns false so that callers can fail in one statement. Head's caller and the end of Run
    // also read a non-empty m_Error as the sign of failure.
    bool Fail(const SLine& line, const std::string& reason) {
        m_Error = "line " + std::to_string(line.number) + ": " + reason;
        return false;
    }
    bool Floats(const SLine& line, size_t count, float* out);
    bool Ints(const SLine& line, size_t count, long long* out, long long min, long long max);
    bool Color(const SLine& line, SVGSColor* out, bool alphaOptional);
    bool Text(const SLine& line, WCHAR* field);
    bool Motion(const SLine& line, std::vector<SMotionRecord>* lists, size_t listCount, const SMotionTable& table);
    bool Head(const SLine& line, CVGSElement* element);
    bool Element(const SLine& line);
    bool MeshLine(const SLine& line, CVGSMesh* mesh);
    bool Shape(const SLine& line, CVGSMesh* mesh);
    void Flush();

    std::string m_Error;
    SVgsScene* m_Scene = nullptr;
    // Must match the real type of m_Current, since Element and Flush choose their static_cast by
    // it.
    std::string m_Tag;
    std::unique_ptr<CVGSElement> m_Current;
};

// The count must match exactly. On a bad word the numbers before it have already been stored in
// out, which does no harm because the parse ends there.
bool CParser::Floats(const SLine& line, size_t count, float* out) {
    if (line.words.size() != count) return Fail(line, "\"" + line.keyword + "\" takes " + std::to_string(count) + " numbers");
    for (size_t i = 0; i < count; ++i) {
        double value = 0;
        if (!ToDouble(line.words[i], &value)) return Fail(line, "not a number: " + line.words[i]);
        out[i] = static_cast<float>(value);
    }
    return true;
}

// Both limits are inclusive. They let callers narrow the result to BYTE, WORD or DWORD afterwards
// without losing bits.
bool CParser::Ints(const SLine& line, size_t count, long long* out, long long min, long long max) {
    if (line.words.size() != count) return Fail(line, "\"" + line.keyword + "\" takes " + std::to_string(count) + " numbers");
    for (size_t i = 0; i < count; ++i) {
        if (!ToInt(line.words[i], &out[i]) || out[i] < min || out[i] > max)
            return Fail(line, "not a number from " + std::to_string(min) + " to " + std::to_string(max) + ": " + line.words[i]);
    }
    return true;
}

// With alphaOptional three numbers are enough and alpha stays 0: "color 10 20 30" gives 10, 20,
// 30, 0. Otherwise four are required, and Ints reports a wrong count.
bool CParser::Color(const SLine& line, SVGSColor* out, bool alphaOptional) {
    long long v[4] = {0, 0, 0, 0};
    const size_t count = alphaOptional && line.words.size() == 3 ? 3 : 4;
    if (!Ints(line, count, v, 0, 255)) return false;
    *out = {static_cast<BYTE>(v[0]), static_cast<BYTE>(v[1]), static_cast<BYTE>(v[2]), static_cast<BYTE>(v[3])};
    return true;
}

// Takes the rest of the line, so inner spaces are kept. The field must have VGS_TEXT_UNITS units;
// the text is held at least one unit shorter, and the zero fill both ends it and clears what was
// there before.
bool CParser::Text(const SLine& line, WCHAR* field) {
    const std::u16string text = Platform::Utf8ToUtf16(line.rest);
    if (text.size() >= VGS_TEXT_UNITS) return Fail(line, "a text holds at most 127 UTF-16 units");
    std::fill(field, field + VGS_TEXT_UNITS, 0);
    std::copy(text.begin(), text.end(), field);
    return true;
}

// Appends one record to the chosen list. The words are list, command, time, then up to two
// integers and four floats: "motion 0 #2 1.5 10 0 0.5" puts command 2 at time 1.5 into list 0,
// with param0 10, param1 0 and param2 0.5.
bool CParser::Motion(const SLine& line, std::vector<SMotionRecord>* lists, size_t listCount,
                     const SMotionTable& table) {
    if (line.words.size() < 3 || line.words.size() > 9)
        return Fail(line, "motion takes a list, a command, a time and up to six parameters");
    long long list = 0;
    if (!ToInt(line.words[0], &list) || list < 0 || static_cast<size_t>(list) >= listCount)
        return Fail(line, "no motion list " + line.words[0]);
    SMotionRecord record;
    const std::string& name = line.words[1];
    long long command = -1;
    // A leading # gives the command by index and skips the table, so indices without a name there
    // can be written as well. A lone # is looked up as a name.
    if (name.size() > 1 && name[0] == '#') {
        if (!ToInt(name.substr(1), &command) || command < 0 || command > 0xFFFFFFFFLL)
            return Fail(line, "not a command index: " + name);
    } else {
        command = FindMotionCommand(table, Platform::Utf8ToUtf16(name).c_str());
        if (command < 0) return Fail(line, "no command \"" + name + "\" here");
    }
    record.command = static_cast<DWORD>(command);
    double value = 0;
    if (!ToDouble(line.words[2], &value)) return Fail(line, "not a time: " + line.words[2]);
    record.time = static_cast<float>(value);
    INT* ints[] = {&record.param0, &record.param1};
    float* floats[] = {&record.param2, &record.param3, &record.param4, &record.param5};
    // Words 3 and 4 go to the integer parameters, words 5 to 8 to the float ones; hence slot - 2
    // for the second array.
    for (size_t i = 3; i < line.words.size(); ++i) {
        const size_t slot = i - 3;
        if (slot < 2) {
            long long n = 0;
            if (!ToInt(line.words[i], &n) || n < INT32_MIN || n > INT32_MAX) return Fail(line, "not an integer: " + line.words[i]);
            *ints[slot] = static_cast<INT>(n);
        } else {
            if (!ToDouble(line.words[i], &value)) return Fail(line, "not a number: " + line.words[i]);
            *floats[slot - 2] = static_cast<float>(value);
        }
    }
    lists[list].push_back(record);
    return true;
}

// Handles the field shared by all element kinds. True means that the keyword was recognised, not
// that its value was good: a bad number also returns true, and the caller must look at m_Error.
bool CParser::Head(const SLine& line, CVGSElement* element) {
    if (line.keyword != "flags") return false;
    long long flags = 0;
    if (!Ints(line, 1, &flags, 0, 0xFFFFFFFFLL)) return true;
    element->m_Flags = static_cast<DWORD>(flags);
    return true;
}

// A mesh vertex with the shape's colour, its uv scaled by the repeat.
void AddVertex(CVGSMesh* mesh, const D3DXVECTOR3& p, const D3DXVECTOR3& n, DWORD color, float u, float v) {
    mesh->m_Positions.push_back(p);
    mesh->m_Normals.push_back(n);
    mesh->m_Colors.push_back(color);
    // Both uv sets get the same coordinates. The position, normal, colour and uv arrays run in
    // parallel, so a vertex has to add one entry to each of them.
    mesh->m_Uv[0].push_back({u, v});
    mesh->m_Uv[1].push_back({u, v});
}

// Four corners in order (top-left, top-right, bottom-right, bottom-left as seen from the front)
// as two clockwise triangles.
void AddFace(CVGSMesh* mesh, SVGSSubset* subset, const D3DXVECTOR3 (&corner)[4], const D3DXVECTOR3& normal,
             DWORD color, float ru, float rv) {
    // Taken before the corners are added, so it is the index of the first one. Shape has already
    // limited the vertex count, so the indices fit a WORD.
    const WORD base = static_cast<WORD>(mesh->m_Positions.size());
    const float uv[4][2] = {{0, 0}, {ru, 0}, {ru, rv}, {0, rv}};
    for (int i = 0; i < 4; ++i) AddVertex(mesh, corner[i], normal, color, uv[i][0], uv[i][1]);
    // The two triangles share the diagonal from corner 0 to corner 2. With base 4 the indices are
    // 4, 5, 6 and 4, 6, 7.
    const WORD tris[6] = {0, 1, 2, 0, 2, 3};
    for (WORD t : tris) subset->indices.push_back(static_cast<WORD>(base + t));
}

// Generates the faces of a box, plane or quad into the subset opened last. The whole line is read
// and checked before the first vertex is added, so a rejected shape leaves the mesh unchanged.
bool CParser::Shape(const SLine& line, CVGSMesh* mesh) {
    if (mesh->m_Subsets.empty()) return Fail(line, "a shape needs a subset first");
    if (line.words.empty()) return Fail(line, "shape takes a kind");
    const std::string& kind = line.words[0];
    // The number of sizes the kind requires; 0 marks an unknown kind.
    const size_t sizes = kind == "box" ? 3 : (kind == "plane" || kind == "quad") ? 2 : 0;
    if (sizes == 0) return Fail(line, "no shape \"" + kind + "\"");
    if (line.words.size() < 1 + sizes) return Fail(line, "shape " + kind + " takes " + std::to_string(sizes) + " sizes");
    float size[3] = {};
    for (size_t i = 0; i < sizes; ++i) {
        double v = 0;
        if (!ToDouble(line.words[1 + i], &v)) return Fail(line, "not a size: " + line.words[1 + i]);
        size[i] = static_cast<float>(v);
    }
    D3DXVECTOR3 at(0, 0, 0);
    long long color = 0xFFFFFFFF;
    float ru = 1, rv = 1;
    // Options may come in any order, and a repeated one overrides the earlier. In "box 2 3 4 at 0
    // 1 0 uv 2 2" the first option is word 4; its three values move i on to 8, where uv takes the
    // last two words.
    for (size_t i = 1 + sizes; i < line.words.size();) {
        const std::string& option = line.words[i];
        const size_t need = option == "at" ? 3 : option == "color" ? 1 : option == "uv" ? 2 : 0;
        // The option's last value is word i + need, which has to exist.
        if (need == 0 || i + need >= line.words.size())
            return Fail(line, "bad shape option: " + option);
        double v[3] = {};
        if (option == "color") {
            if (!ToInt(line.words[i + 1], &color) || color < 0 || color > 0xFFFFFFFFLL)
                return Fail(line, "not a colour: " + line.words[i + 1]);
        } else {
            for (size_t k = 0; k < need; ++k)
                if (!ToDouble(line.words[i + 1 + k], &v[k])) return Fail(line, "not a number: " + line.words[i + 1 + k]);
            if (option == "at") at = D3DXVECTOR3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
            if (option == "uv") ru = static_cast<float>(v[0]), rv = static_cast<float>(v[1]);
        }
        i += 1 + need;
    }
    // A box needs 24 vertices rather than 8, because each of its six faces has four of its own,
    // with their own normal and uv.
    if (mesh->m_Positions.size() + (kind == "box" ? 24 : 4) > 0xFFFF) return Fail(line, "a mesh holds at most 65535 vertices");
    // Stays valid through the calls below, since AddFace extends the subset's indices but not the
    // list of subsets.
    SVGSSubset* subset = &mesh->m_Subsets.back();
    const DWORD c = static_cast<DWORD>(color);
    const float x = at.x, y = at.y, z = at.z;
    if (kind == "plane") {
        // A plane lies flat at height y, centred on the point in x and z: sizes 4 and 2 at the
        // origin span x from -2 to 2 and z from -1 to 1.
        const float w = size[0] / 2, d = size[1] / 2;
        AddFace(mesh, subset, {{x - w, y, z + d}, {x + w, y, z + d}, {x + w, y, z - d}, {x - w, y, z - d}}, {0, 1, 0}, c, ru, rv);
    } else if (kind == "quad") {
        // A quad stands upright on its point, centred in x and rising by its full height, and
        // faces -z.
        const float w = size[0] / 2, h = size[1];
        AddFace(mesh, subset, {{x - w, y + h, z}, {x + w, y + h, z}, {x + w, y, z}, {x - w, y, z}}, {0, 0, -1}, c, ru, rv);
    } else {
        // A box rests on its point: width and depth are halved around it, while the height goes
        // upwards from y.
        const float w = size[0] / 2, h = size[1], d = size[2] / 2;
        const float x0 = x - w, x1 = x + w, y0 = y, y1 = y + h, z0 = z - d, z1 = z + d;
        // The corner order differs per face so that each winds clockwise seen from outside. When
        // changing one, keep the cross product of (second - first) and (third - first) pointing
        // along the normal passed with it.
        AddFace(mesh, subset, {{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}, {0, 0, -1}, c, ru, rv);
        AddFace(mesh, subset, {{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}}, {0, 0, 1}, c, ru, rv);
        AddFace(mesh, subset, {{x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}}, {-1, 0, 0}, c, ru, rv);
        AddFace(mesh, subset, {{x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}}, {1, 0, 0}, c, ru, rv);
        AddFace(mesh, subset, {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}, {0, 1, 0}, c, ru, rv);
        AddFace(mesh, subset, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {0, -1, 0}, c, ru, rv);
    }
    return true;
}

// Vertices belong to the whole mesh, whereas triangles and shapes go to the subset opened last, so
// a subset line has to come before them.
bool CParser::MeshLine(const SLine& line, CVGSMesh* mesh) {
    if (line.keyword == "vertex") {
        if (line.words.size() != 9 && line.words.size() != 11) return Fail(line, "vertex takes 9 or 11 values");
        double v[11] = {};
        for (size_t i = 0; i < line.words.size(); ++i) {
            // Word 6 is the colour, which is read below as an integer with its own range check.
            if (i == 6) continue;
            if (!ToDouble(line.words[i], &v[i])) return Fail(line, "not a number: " + line.words[i]);
        }
        long long color = 0;
        if (!ToInt(line.words[6], &color) || color < 0 || color > 0xFFFFFFFFLL) return Fail(line, "not a colour: " + line.words[6]);
        // With nine values the second uv set repeats the first.
        if (line.words.size() == 9) v[9] = v[7], v[10] = v[8];
        const auto f = [&](int i) { return static_cast<float>(v[i]); };
        mesh->m_Positions.push_back({f(0), f(1), f(2)});
        mesh->m_Normals.push_back({f(3), f(4), f(5)});
        mesh->m_Colors.push_back(static_cast<DWORD>(color));
        mesh->m_Uv[0].push_back({f(7), f(8)});
        mesh->m_Uv[1].push_back({f(9), f(10)});
        return true;
    }
    if (line.keyword == "subset") {
        mesh->m_Subsets.emplace_back();
        return Text(line, mesh->m_Subsets.back().materialName);
    }
    if (line.keyword == "triangle") {
        if (mesh->m_Subsets.empty()) return Fail(line, "a triangle needs a subset first");
        long long v[3] = {};
        if (!Ints(line, 3, v, 0, 0xFFFF)) return false;
        for (long long i : v) mesh->m_Subsets.back().indices.push_back(static_cast<WORD>(i));
        return true;
    }
    if (line.keyword == "shape") return Shape(line, mesh);
    return Fail(line, "no mesh field \"" + line.keyword + "\"");
}

// Passes a field line to the current element according to m_Tag. A keyword that no branch takes
// falls through to the error at the end, so a new field needs a branch that returns.
bool CParser::Element(const SLine& line) {
    CVGSElement* element = m_Current.get();
    if (element == nullptr) return Fail(line, "\"" + line.keyword + "\" before any element");
    // Head claims the line even when its value was bad; the empty error tells success from
    // failure.
    if (Head(line, element)) return m_Error.empty();
    float f[4] = {};
    long long n = 0;
    if (m_Tag == "BAGR") {
        auto* e = static_cast<CVGSBackGround*>(element);
        if (line.keyword == "color") return Color(line, &e->m_Color, true);
    } else if (m_Tag == "BLOM") {
        auto* e = static_cast<CVGSBloom*>(element);
        BYTE* field = line.keyword == "blur" ? &e->m_BlurRadius : line.keyword == "add" ? &e->m_BloomAdd
                      : line.keyword == "base" ? &e->m_BaseBlend : nullptr;
        if (field) {
            if (!Ints(line, 1, &n, 0, 255)) return false;
            *field = static_cast<BYTE>(n);
            return true;
        }
    } else if (m_Tag == "LIGT") {
        auto* e = static_cast<CVGSLight*>(element);
        if (line.keyword == "diffuse") return Color(line, &e->m_Diffuse, false);
        if (line.keyword == "specular") return Color(line, &e->m_Specular, false);
        if (line.keyword == "ambient") return Color(line, &e->m_Ambient, false);
        if (line.keyword == "direction") return Floats(line, 3, e->m_Direction);
    } else if (m_Tag == "FOG ") {
        auto* e = static_cast<CVGSFog*>(element);
        if (line.keyword == "start") return Floats(line, 1, &e->m_Start);
        if (line.keyword == "end") return Floats(line, 1, &e->m_End);
        if (line.keyword == "color") return Color(line, &e->m_Color, false);
    } else if (m_Tag == "CAME") {
        auto* e = static_cast<CVGSCamera*>(element);
        if (line.keyword == "fov") return Floats(line, 1, &e->m_Fov);
        if (line.keyword == "near") return Floats(line, 1, &e->m_NearZ);
        if (line.keyword == "far") return Floats(line, 1, &e->m_FarZ);
        if (line.keyword == "params") return Floats(line, 4, e->m_Params);
    } else if (m_Tag == "MATL") {
        auto* e = static_cast<CVGSMaterial*>(element);
        if (line.keyword == "stage") {
            if (!Ints(line, 1, &n, 0, 0xFFFFFFFFLL)) return false;
            e->m_StageFlags = static_cast<DWORD>(n);
            return true;
        }
        if (line.keyword == "diffuse") return Color(line, &e->m_Diffuse, false);
        if (line.keyword == "specular") return Color(line, &e->m_Specular, false);
        if (line.keyword == "ambient") return Color(line, &e->m_Ambient, false);
        if (line.keyword == "emissive") return Color(line, &e->m_Emissive, false);
        if (line.keyword == "power") return Floats(line, 1, &e->m_Power);
        if (line.keyword == "alpharef") {
            if (!Ints(line, 1, &n, 0, 0xFFFF)) return false;
            e->m_AlphaRef = static_cast<WORD>(n);
            return true;
        }
        if (line.keyword == "texture0") return Text(line, e->m_Texture[0]);
        if (line.keyword == "texture1") return Text(line, e->m_Texture[1]);
        // A material has two motion lists and an object three. The table passed decides which
        // command names are accepted, so a name known to one may be refused for the other.
        if (line.keyword == "motion") return Motion(line, e->m_Motion, 2, MaterialMotionTable());
    } else if (m_Tag == "MSH ") {
        return MeshLine(line, static_cast<CVGSMesh*>(element));
    } else if (m_Tag == "STRC") {
        auto* e = static_cast<CVGSObject*>(element);
        if (line.keyword == "mesh") return Text(line, e->m_MeshName);
        if (line.keyword == "order") {
            if (!Ints(line, 1, &n, 0, 0xFFFFFFFFLL)) return false;
            e->m_DrawOrder = static_cast<DWORD>(n);
            return true;
        }
        D3DXVECTOR3* part = line.keyword == "position" ? &e->m_Position : line.keyword == "rotation" ? &e->m_Rotation
                            : line.keyword == "scale" ? &e->m_Scale : nullptr;
        if (part) {
            if (!Floats(line, 3, f)) return false;
            *part = D3DXVECTOR3(f[0], f[1], f[2]);
            return true;
        }
        if (line.keyword == "motion") return Motion(line, e->m_Motion, 3, ObjectMotionTable());
    }
    return Fail(line, "no field \"" + line.keyword + "\" here");
}

// Serialises the current element and releases it; does nothing before the first element. Run calls
// it when the next element starts and once more after the last line.
void CParser::Flush() {
    if (!m_Current) return;
    // The parser fills the mesh through its members, so this call comes after the last mesh line
    // and before the mesh is written.
    if (m_Tag == "MSH ") static_cast<CVGSMesh*>(m_Current.get())->CommitLoaded();
    m_Scene->chunks.push_back(VgsElementChunk(m_Tag, *m_Current));
    m_Current.reset();
}

bool CParser::Run(const std::string& text, SVgsScene* scene, std::string* error) {
    m_Scene = scene;
    static const struct {
        const char* keyword;
        const char* tag;
    } kKinds[] = {{"background", "BAGR"}, {"bloom", "BLOM"}, {"light", "LIGT"}, {"fog", "FOG "},
                  {"camera", "CAME"},     {"material", "MATL"}, {"mesh", "MSH "}, {"object", "STRC"}};
    std::istringstream lines(text);
    std::string raw;
    size_t number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        const std::string trimmed = Trim(raw);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        SLine line{number, {}, {}, {}};
        // Without a blank the position is npos, which makes the whole line the keyword and leaves
        // the rest empty.
        const size_t space = trimmed.find_first_of(" \t");
        line.keyword = trimmed.substr(0, space);
        line.rest = space == std::string::npos ? std::string() : Trim(trimmed.substr(space));
        std::istringstream words(line.rest);
        for (std::string word; words >> word;) line.words.push_back(word);
        // Elements start at the line's start; their fields are indented.
        const bool indented = raw[0] == ' ' || raw[0] == '\t';
        // Indentation settles what a word means: "mesh" at the start of a line opens a mesh
        // element, while an indented "mesh" under an object names the mesh it uses.
        const char* tag = nullptr;
        for (const auto& kind : kKinds)
            if (!indented && line.keyword == kind.keyword) tag = kind.tag;
        if (!indented && tag == nullptr) {
            Fail(line, "no element kind \"" + line.keyword + "\" (fields are indented)");
            break;
        }
        if (tag) {
            // Has to run before m_Tag changes, because the finished element is still cast and
            // labelled by the old tag.
            Flush();
            m_Tag = tag;
            if (m_Tag == "BAGR") m_Current = std::make_unique<CVGSBackGround>();
            if (m_Tag == "BLOM") m_Current = std::make_unique<CVGSBloom>();
            if (m_Tag == "LIGT") m_Current = std::make_unique<CVGSLight>();
            if (m_Tag == "FOG ") m_Current = std::make_unique<CVGSFog>();
            if (m_Tag == "CAME") m_Current = std::make_unique<CVGSCamera>();
            if (m_Tag == "MATL") m_Current = std::make_unique<CVGSMaterial>();
            if (m_Tag == "MSH ") m_Current = std::make_unique<CVGSMesh>();
            if (m_Tag == "STRC") m_Current = std::make_unique<CVGSObject>();
            // The rest of the line is the element's name. Fields the source doesn't mention keep
            // the values the constructor gave them.
            if (!Text(line, m_Current->m_Name)) break;
            continue;
        }
        if (!Element(line)) break;
    }
    // After an error the element in progress is not written, though chunks completed earlier
    // remain in the scene.
    if (m_Error.empty()) Flush();
    if (!m_Error.empty()) {
        if (error) *error = m_Error;
        return false;
    }
    return true;
}

}  // namespace

// Serialises one element into chunk data. The tag is stored as given and not checked against the
// element's type, so the caller must pass the matching one.
SVgsChunk VgsElementChunk(const std::string& tag, CVGSIO& element) {
    SVgsChunk chunk;
    chunk.tag = tag;
    WriteElement(&element, &chunk.data);
    return chunk;
}

// Clears out first. On failure it holds the elements finished before the bad line, so use it only
// when this returns true.
bool ParseVgsSource(const std::string& text, SVgsScene* out, std::string* error) {
    CParser parser;
    out->chunks.clear();
    return parser.Run(text, out, error);
}

// Writes each chunk as a little-endian size, a four-byte tag, the data and, for an odd size, a
// zero byte. Five data bytes take 8 + 5 + 1 = 14 bytes, so the next header starts on an even
// offset.
Bytes BuildVgsFile(const SVgsScene& scene, const SVgsFaults& faults, SVgsLayout* layout) {
    Bytes file;
    for (size_t i = 0; i < scene.chunks.size(); ++i) {
        const SVgsChunk& chunk = scene.chunks[i];
        // Dropped chunks still count in i, so flipNameOf refers to the position in the scene,
        // while the layout lists just the chunks written.
        if (faults.dropObjects && chunk.tag == "STRC") continue;
        const DWORD size = static_cast<DWORD>(chunk.data.size());
        // Offsets are appended, so pass an empty layout to have its entries line up with the
        // chunks written.
        if (layout) layout->headers.push_back(file.size());
        for (int b = 0; b < 4; ++b) file.push_back(static_cast<BYTE>(size >> (8 * b)));
        // A shorter tag is padded with spaces and a longer one is cut after four characters.
        for (size_t b = 0; b < 4; ++b) file.push_back(b < chunk.tag.size() ? static_cast<BYTE>(chunk.tag[b]) : ' ');
        if (layout) layout->data.push_back(file.size());
        // A copy, so that flipping the name leaves the caller's scene intact. The size test
        // ensures that the name's first two-byte unit exists; its low bit is flipped, turning 0x41
        // into 0x40.
        Bytes data = chunk.data;
        // The first character of the name: offset 12 after the version, the flags and the length.
        if (faults.flipNameOf && *faults.flipNameOf == i && data.size() > 13) data[12] ^= 0x01;
        file.insert(file.end(), data.begin(), data.end());
        // The padding byte isn't counted in the size field, so a reader has to round odd sizes up
        // to find the next chunk.
        if (size & 1) file.push_back(0);
    }
    // Can only shorten the file. Layout offsets are not adjusted and may then lie beyond its end.
    if (faults.truncate && *faults.truncate < file.size()) file.resize(*faults.truncate);
    return file;
}

bool WriteVgsFile(const std::string& path, const std::string& sourceText, const SVgsFaults& faults,
                  std::string* error) {
    SVgsScene scene;
    // A source that doesn't parse returns here, before the output path is touched.
    if (!ParseVgsSource(sourceText, &scene, error)) return false;
    return WriteFileBytes(path, BuildVgsFile(scene, faults), error);
}

}  // namespace Tools
