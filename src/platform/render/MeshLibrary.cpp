/*
 * Generates simple meshes, uploads them and describes objects as lists of parts, each a mesh id
 * with a local transform, a material slot and a tint. The constructor makes the fixed shapes;
 * Capsule adds meshes on demand, so asking for parts can upload too and needs a current context.
 * Upload only appends to meshes_, so ids handed out earlier keep their meaning. Before a mesh is
 * drawn, BindInstances has to point its per-instance attributes at the shared instance buffer.
 */
#include "platform/render/MeshLibrary.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace cr::render {
namespace {

using Verts = std::vector<float>;
using Idx = std::vector<unsigned>;

// Six floats a vertex, position then normal; Count's divisor and the attribute pointers in Upload
// rely on it.
void Vertex(Verts& v, glm::vec3 p, glm::vec3 n) {
  v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}
unsigned Count(const Verts& v) { return static_cast<unsigned>(v.size() / 6); }

// A cube of side 1 about the origin. Each face has its own four corners, 24 in all, because
// corners shared between faces could not carry flat normals.
void Box(Verts& v, Idx& idx) {
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (glm::vec3 n : normals) {
    glm::vec3 a = std::fabs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    // a is an axis at right angles to n, and b = n x a makes a x b point along n, so the corners
    // run counter-clockwise from outside.
    glm::vec3 b = glm::cross(n, a);
    unsigned base = Count(v);
    for (auto [s, t] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
      Vertex(v, 0.5f * (n + a * static_cast<float>(s) + b * static_cast<float>(t)), n);
    // Counter-clockwise seen from outside.
    bool flip = glm::dot(glm::cross(a, b), n) < 0.0f;
    if (flip) idx.insert(idx.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    else idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

// A surface of revolution about y: rings of (radius, y, normal radius, normal y), bottom to top.
void Lathe(Verts& v, Idx& idx, const std::vector<glm::vec4>& rings, int segments) {
  // Indices start from what v already holds, so several surfaces can be gathered in one mesh, as
  // the cylinder does with its side and two discs.
  unsigned base = Count(v);
  for (const glm::vec4& r : rings)
    for (int s = 0; s <= segments; ++s) {
      float a = 2.0f * 3.14159265f * static_cast<float>(s) / static_cast<float>(segments);
      float c = std::cos(a), sn = std::sin(a);
      // The tiny upward nudge keeps normalize from dividing by zero should a ring be given a zero
      // normal.
      Vertex(v, {r.x * c, r.y, r.x * sn}, glm::normalize(glm::vec3(r.z * c, r.w, r.z * sn) + glm::vec3(0, 1e-6f, 0)));
    }
  // Each ring repeats its first vertex at the end, so 24 segments make rows of 25, and the quads
  // never have to wrap round.
  unsigned row = static_cast<unsigned>(segments + 1);
  for (unsigned i = 0; i + 1 < rings.size(); ++i)
    for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s) {
      unsigned a = base + i * row + s, b = a + row;
      // a and a + 1 lie on the lower ring and b above a; this order faces outwards only when the
      // rings are given bottom to top.
      idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
}

// A fan round a centre vertex. The rim has vertices of its own because its normals point along y,
// not outwards as on a cylinder's side. The two index orders make each disc face the way its
// normal does.
void Disc(Verts& v, Idx& idx, float y, float radius, bool up, int segments) {
  unsigned centre = Count(v);
  glm::vec3 n(0, up ? 1 : -1, 0);
  Vertex(v, {0, y, 0}, n);
  for (int s = 0; s <= segments; ++s) {
    float a = 2.0f * 3.14159265f * static_cast<float>(s) / static_cast<float>(segments);
    Vertex(v, {radius * std::cos(a), y, radius * std::sin(a)}, n);
  }
  for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s) {
    if (up) idx.insert(idx.end(), {centre, centre + s + 2, centre + s + 1});
    else idx.insert(idx.end(), {centre, centre + s + 1, centre + s + 2});
  }
}

// Rings of a sphere of radius r centred at height y, from angle a0 to a1 (radians, -pi/2 is the bottom).
void SphereRings(std::vector<glm::vec4>& rings, float r, float y, float a0, float a1, int steps) {
  for (int i = 0; i <= steps; ++i) {
    float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
    rings.push_back({r * std::cos(a), y + r * std::sin(a), std::cos(a), std::sin(a)});
  }
}

// The scale acts first, so `at` is not scaled by it.
glm::mat4 Place(glm::vec3 at, glm::vec3 scale) { return glm::scale(glm::translate(glm::mat4(1.0f), at), scale); }

}  // namespace

MeshLibrary::MeshLibrary(unsigned instanceBuffer) : instanceBuffer_(instanceBuffer) {
  constexpr float kHalfPi = 1.5707963f;
  {
    Verts v; Idx i;
    Box(v, i);
    primitive_[static_cast<int>(MeshShape::Box)] = Upload(v, i, false);
  }
  {
    Verts v; Idx i;
    std::vector<glm::vec4> rings;
    SphereRings(rings, 0.5f, 0.0f, -kHalfPi, kHalfPi, 16);
    Lathe(v, i, rings, 24);
    primitive_[static_cast<int>(MeshShape::Sphere)] = Upload(v, i, false);
  }
  // Going through Capsule also caches this mesh, so a later request for a ratio of 2 reuses it.
  primitive_[static_cast<int>(MeshShape::Capsule)] = Capsule(2.0f);
  {
    Verts v; Idx i;
    Lathe(v, i, {{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}}, 24);
    Disc(v, i, 0.5f, 0.5f, true, 24);
    Disc(v, i, -0.5f, 0.5f, false, 24);
    primitive_[static_cast<int>(MeshShape::Cylinder)] = Upload(v, i, false);
  }
  {
    Verts v;
    for (auto [x, z] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) Vertex(v, {x, 0, z}, {0, 1, 0});
    // The order 0, 2, 1 faces up, in line with the normal; the quad below uses the same order to
    // face -z. Both are flat with no geometry for the back, hence the twoSided mark.
    primitive_[static_cast<int>(MeshShape::Plane)] = Upload(v, {0, 2, 1, 0, 3, 2}, true);
  }
  {
    Verts v;
    for (auto [x, y] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) Vertex(v, {x, y, 0}, {0, 0, -1});
    primitive_[static_cast<int>(MeshShape::Quad)] = Upload(v, {0, 2, 1, 0, 3, 2}, true);
  }
}

MeshLibrary::~MeshLibrary() {
  // instanceBuffer_ was passed in and is not deleted here; it stays with whoever made it.
  for (GpuMesh& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
}

int MeshLibrary::Upload(const std::vector<float>& vertices, const std::vector<unsigned>& indices, bool twoSided) {
  GpuMesh m;
  m.twoSided = twoSided;
  m.indexCount = static_cast<int>(indices.size());
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glGenBuffers(1, &m.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
               GL_STATIC_DRAW);
  // Attributes 2 to 6 are enabled and step once per instance, but have no pointers yet;
  // BindInstances supplies them.
  for (GLuint a = 2; a <= 6; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  // The vertex array remembers the element buffer, so it is unbound while that buffer is still
  // attached.
  glBindVertexArray(0);
  meshes_.push_back(m);
  return static_cast<int>(meshes_.size()) - 1;
}

// Points the five vec4 attributes at the instances starting `offset` bytes into the buffer, and
// leaves the vertex array bound for the draw that follows. The pointers take whichever array
// buffer is bound at that moment, so the bind must come first.
void MeshLibrary::BindInstances(int id, size_t offset) const {
  glBindVertexArray(meshes_[static_cast<size_t>(id)].vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const GLsizei stride = kInstanceFloats * sizeof(float);
  for (GLuint c = 0; c < 5; ++c)
    glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + c * 4 * sizeof(float)));
}

int MeshLibrary::Capsule(float heightOverWidth) {
  // Ratios are rounded to eighths so that similar capsules share a mesh: 2.3 * 8 = 18.4 becomes
  // 18, a height of 2.25. The limits are 1, a plain sphere, and 16.
  int eighths = std::clamp(static_cast<int>(std::lround(heightOverWidth * 8.0f)), 8, 8 * 16);
  if (auto it = capsules_.find(eighths); it != capsules_.end()) return it->second;
  constexpr float kHalfPi = 1.5707963f;
  float h = static_cast<float>(eighths) / 8.0f;  // height for a width of 1
  float half = h * 0.5f - 0.5f;                  // centre of each end
  std::vector<glm::vec4> rings;
  // The lower half ends at its widest ring and the upper one begins with the same radius, so
  // Lathe's band between the two forms the straight side.
  SphereRings(rings, 0.5f, -half, -kHalfPi, 0.0f, 8);
  SphereRings(rings, 0.5f, half, 0.0f, kHalfPi, 8);
  Verts v; Idx i;
  Lathe(v, i, rings, 24);
  int id = Upload(v, i, false);
  capsules_.emplace(eighths, id);
  return id;
}

const std::vector<MeshPart>& MeshLibrary::PartsOf(const MeshRenderer& renderer) {
  glm::vec3 size(renderer.size.x, renderer.size.y, renderer.size.z);
  if (!renderer.mesh.empty()) {
    // The key holds the exact size because Named works it into the part transforms; each different
    // size gets its own entry.
    auto key = std::make_pair(renderer.mesh, std::make_tuple(size.x, size.y, size.z));
    auto it = named_.find(key);
    if (it == named_.end()) it = named_.emplace(key, Named(renderer.mesh, size)).first;
    return it->second;
  }
  // The reference returned from here on is to scratch_, which the next unnamed request or
  // FigureParts call overwrites.
  scratch_.assign(1, MeshPart{});
  MeshPart& p = scratch_[0];
  if (renderer.shape == MeshShape::Capsule) {
    float width = std::max(size.x, size.z);
    float ratio = width > 0.0f ? size.y / width : 1.0f;
    p.mesh = Capsule(ratio);
    // Repeats Capsule's rounding and limits to learn the height the mesh really has, so that the
    // scale can cancel it. For size (1, 2.3, 1) the mesh is 2.25 high and 2.3 / 2.25 brings it to
    // 2.3. A height below the width starts from a sphere and is squashed.
    float built = static_cast<float>(std::clamp(static_cast<int>(std::lround(ratio * 8.0f)), 8, 128)) / 8.0f;
    p.local = glm::scale(glm::mat4(1.0f), glm::vec3(size.x, size.y / built, size.z));
  } else {
    p.mesh = primitive_[static_cast<int>(renderer.shape)];
    p.local = glm::scale(glm::mat4(1.0f), size);
  }
  return scratch_;
}

namespace {
std::string Lower(const std::string& name) {
  std::string n = name;
  // tolower is undefined for negative values, so the characters pass through unsigned char.
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return n;
}
constexpr float kDeg = 0.017453293f;
}  // namespace

// Matches anywhere in the name in any case, and Named asks this first: "PlayerCar" is a figure,
// not a car.
bool MeshLibrary::IsFigure(const std::string& meshName) {
  const std::string n = Lower(meshName);
  for (const char* word : {"human", "character", "player", "person"})
    if (n.find(word) != std::string::npos) return true;
  return false;
}

// A capsule of the exact length, with ends that stay nearly round. A leg has 0.5 / 0.095 = 5.26,
// rounded to 5.25, so its y scale is 0.5 / 5.25 = 0.0952, close to its width.
MeshPart MeshLibrary::CapsulePart(float width, float length, float depth) {
  const float ratio = length / std::max(width, 1e-6f);
  MeshPart p;
  p.mesh = Capsule(ratio);
  const float built = static_cast<float>(std::clamp(static_cast<int>(std::lround(ratio * 8.0f)), 8, 128)) / 8.0f;
  p.local = glm::scale(glm::mat4(1.0f), glm::vec3(width, length / built, depth));
  return p;
}

const std::vector<MeshPart>& MeshLibrary::FigureParts(const MeshRenderer& renderer, const FigurePose& pose) {
  // Rebuilt at each call since the pose changes, so the result holds only until scratch_ is next
  // used.
  scratch_.clear();
  BuildFigure(scratch_, glm::vec3(renderer.size.x, renderer.size.y, renderer.size.z), pose);
  return scratch_;
}

void MeshLibrary::BuildFigure(std::vector<MeshPart>& parts, glm::vec3 size, const FigurePose& pose) {
  // Built in figure heights (feet at -0.5, the top of the head at 0.5), facing +z, left at -x;
  // the figure keeps its proportions whatever the box's width.
  const int sphere = primitive_[static_cast<int>(MeshShape::Sphere)];
  const glm::vec4 clothes(1.0f), trousers(0.55f, 0.55f, 0.6f, 1.0f), sleeves(0.92f, 0.92f, 0.92f, 1.0f);
  const glm::mat4 root = glm::rotate(glm::translate(glm::scale(glm::mat4(1.0f), glm::vec3(size.y)), glm::vec3(0, pose.bob, 0)),
                                     -pose.tilt * kDeg, glm::vec3(0, 0, 1));
  const glm::vec3 hip(0, -0.03f, 0);
  auto limb = [&](const glm::mat4& base, glm::vec3 joint, float side, float pitch, float spread, float length, float thick,
                  glm::vec4 tint) {
    MeshPart p = CapsulePart(thick, length, thick);
    // The transforms act on the capsule in reverse order: it is hung below the joint, swung by
    // pitch, spread sideways, then moved to the joint. Multiplying spread by side takes both limbs
    // away from the body, and the negated pitch swings the free end towards +z.
    glm::mat4 m = glm::translate(base, joint);
    m = glm::rotate(m, side * spread * kDeg, glm::vec3(0, 0, 1));
    m = glm::rotate(m, -pitch * kDeg, glm::vec3(1, 0, 0));
    // The top stands a little above the joint so that it sinks into the body. For a leg the centre
    // is at -0.25 + 0.0285 = -0.2215 from the hip, which puts the foot at about -0.5.
    m = glm::translate(m, glm::vec3(0, -length * 0.5f + thick * 0.3f, 0));
    p.local = m * p.local;
    p.tint = tint;
    parts.push_back(p);
  };
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? -1.0f : 1.0f;
    limb(root, hip + glm::vec3(side * 0.058f, 0, 0), side, pose.legPitch[i], pose.legSpread[i], 0.5f, 0.095f, trousers);
  }
  // Torso, arms and head hang from this frame and lean together about the hip; the legs use root
  // and stay put.
  const glm::mat4 upper = glm::rotate(glm::translate(root, hip), pose.lean * kDeg, glm::vec3(1, 0, 0));
  MeshPart torso = CapsulePart(0.22f, 0.36f, 0.14f);
  torso.local = glm::translate(upper, glm::vec3(0, 0.17f, 0)) * torso.local;
  torso.tint = clothes;
  parts.push_back(torso);
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? -1.0f : 1.0f;
    limb(upper, glm::vec3(side * 0.135f, 0.31f, 0), side, pose.armPitch[i], pose.armSpread[i], 0.36f, 0.075f, sleeves);
  }
  // The centre is at -0.03 + 0.44 = 0.41 and the radius 0.09, so the head ends at 0.5. It takes
  // material slot 1.
  parts.push_back({sphere, glm::scale(glm::translate(upper, glm::vec3(0, 0.44f, 0.005f)), glm::vec3(0.18f)), 1, glm::vec4(1.0f)});
}

std::vector<MeshPart> MeshLibrary::Named(const std::string& name, glm::vec3 s) {
  const std::string n = Lower(name);
  auto has = [&](const char* word) { return n.find(word) != std::string::npos; };
  const int box = primitive_[static_cast<int>(MeshShape::Box)];
  const int sphere = primitive_[static_cast<int>(MeshShape::Sphere)];
  const int cylinder = primitive_[static_cast<int>(MeshShape::Cylinder)];
  const glm::vec4 dark(0.3f, 0.3f, 0.32f, 1.0f);
  std::vector<MeshPart> parts;
  auto add = [&](int mesh, glm::vec3 at, glm::vec3 scale, int slot = 0, glm::vec4 tint = glm::vec4(1.0f)) {
    // Positions and scales are fractions of the box: with a depth of 5, a part at z = 0.37 and
    // 0.24 deep is centred at 1.85 and 1.2 deep.
    parts.push_back({mesh, Place(at * s, scale * s), slot, tint});
  };
  // A wheel of `diameter` (in box heights) turned to roll along z, `width` across.
  auto wheel = [&](glm::vec3 at, float diameter, float width, int slot) {
    // The quarter turn lays the cylinder's axis along x. Both diameters use the box height, so
    // wheels stay round on a long vehicle, and at -0.35 with a diameter of 0.3 they touch the
    // bottom at -0.5.
    glm::mat4 m = glm::rotate(Place(at * s, glm::vec3(1.0f)), 1.5707963f, glm::vec3(0, 0, 1));
    parts.push_back({cylinder, glm::scale(m, glm::vec3(diameter * s.y, width * s.x, diameter * s.y)), slot, dark});
  };
  // Materials: 0 the kind's colour (size-coded for hittables), 1 paint, 2 glass, 3 tyres; a renderer
  // with fewer uses its last one, shaded.
  if (IsFigure(name)) {
    // The first matching test wins, so the order of the branches decides for names with two words:
    // "TruckCar" builds a truck.
    BuildFigure(parts, s, FigurePose{});
  } else if (has("truck")) {
    add(box, {0, -0.36f, 0}, {0.9f, 0.1f, 0.98f}, 3, dark);                   // chassis
    add(box, {0, 0.1f, -0.13f}, {1.0f, 0.8f, 0.72f});                          // cargo box
    add(box, {0, -0.03f, 0.37f}, {0.94f, 0.6f, 0.24f}, 1);                     // cab
    add(box, {0, 0.12f, 0.42f}, {0.96f, 0.2f, 0.16f}, 2, {0.7f, 0.75f, 0.8f, 1});  // side windows
    add(box, {0, 0.12f, 0.49f}, {0.84f, 0.22f, 0.03f}, 2, {0.7f, 0.75f, 0.8f, 1});  // windscreen
    add(box, {0, -0.28f, 0.495f}, {0.8f, 0.08f, 0.02f}, 3, dark);             // grille
    for (float x : {-0.45f, 0.45f})
      for (float z : {0.36f, -0.2f, -0.37f}) wheel({x, -0.35f, z}, 0.3f, 0.14f, 3);
  } else if (has("car") || has("vehicle") || has("bus")) {
    add(box, {0, -0.165f, 0}, {1.0f, 0.43f, 1.0f});                            // body
    add(box, {0, 0.26f, -0.06f}, {0.84f, 0.42f, 0.5f});                        // cabin
    // Slightly wider and longer than the cabin, so the glass stands out on all four sides instead
    // of sharing its faces, and lower, so the roof shows above it.
    add(box, {0, 0.22f, -0.06f}, {0.87f, 0.24f, 0.54f}, 2, {0.7f, 0.75f, 0.8f, 1});  // its windows
    for (float z : {-0.5f, 0.5f}) add(box, {0, -0.3f, z}, {1.02f, 0.1f, 0.03f}, 1);  // bumpers
    for (float x : {-0.34f, 0.34f}) {
      add(box, {x, -0.1f, 0.505f}, {0.16f, 0.08f, 0.02f}, 0, {1.6f, 1.6f, 1.4f, 1});  // head lamps
      add(box, {x, -0.1f, -0.505f}, {0.14f, 0.07f, 0.02f}, 0, {1.0f, 0.25f, 0.2f, 1});  // tail lamps
    }
    for (float x : {-0.46f, 0.46f})
      for (float z : {-0.3f, 0.3f}) wheel({x, -0.28f, z}, 0.44f, 0.12f, 3);
  } else if (has("floor")) {
    // A storey: its walls, with two wide windows on each face.
    add(box, {0, 0, 0}, {1, 1, 1});
    // Centred on the wall's surface, each window stands out by 0.01 of the box. They span 0.05 to
    // 0.41 on either side of the middle, leaving a strip of wall between.
    for (float along : {-0.23f, 0.23f}) {
      add(box, {along, 0.06f, 0.5f}, {0.36f, 0.46f, 0.02f}, 1);
      add(box, {along, 0.06f, -0.5f}, {0.36f, 0.46f, 0.02f}, 1);
      add(box, {0.5f, 0.06f, along}, {0.02f, 0.46f, 0.36f}, 1);
      add(box, {-0.5f, 0.06f, along}, {0.02f, 0.46f, 0.36f}, 1);
    }
  } else if (has("tree")) {
    // The trunk reaches from -0.5 to -0.1, where the crown begins, and the crown fills the rest up
    // to 0.5.
    add(cylinder, {0, -0.3f, 0}, {0.14f, 0.4f, 0.14f}, 1, {0.55f, 0.4f, 0.3f, 1});
    add(sphere, {0, 0.2f, 0}, {0.8f, 0.6f, 0.8f});
  } else if (has("coin")) {
    glm::mat4 coin = glm::rotate(glm::mat4(1.0f), 1.5707963f, glm::vec3(1, 0, 0));
    // The scale acts before the turn about x, so the cylinder's y becomes the thickness along z
    // and its z becomes the height; that is why s.z and s.y trade places.
    parts.push_back({cylinder, glm::scale(coin, glm::vec3(s.x, 0.15f * s.z, s.y)), 0, glm::vec4(1.0f)});
  } else if (has("sphere") || has("ball")) {
    add(sphere, {0, 0, 0}, {1, 1, 1});
  } else if (has("cylinder") || has("pole")) {
    add(cylinder, {0, 0, 0}, {1, 1, 1});
  } else {
    // A name that matches nothing still shows, as a box of the full size.
    add(box, {0, 0, 0}, {1, 1, 1});
  }
  return parts;
}

}  // namespace cr::render
