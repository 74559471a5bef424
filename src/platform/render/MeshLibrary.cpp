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

void Vertex(Verts& v, glm::vec3 p, glm::vec3 n) {
  v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}
unsigned Count(const Verts& v) { return static_cast<unsigned>(v.size() / 6); }

void Box(Verts& v, Idx& idx) {
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (glm::vec3 n : normals) {
    glm::vec3 a = std::fabs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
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
  unsigned base = Count(v);
  for (const glm::vec4& r : rings)
    for (int s = 0; s <= segments; ++s) {
      float a = 2.0f * 3.14159265f * static_cast<float>(s) / static_cast<float>(segments);
      float c = std::cos(a), sn = std::sin(a);
      Vertex(v, {r.x * c, r.y, r.x * sn}, glm::normalize(glm::vec3(r.z * c, r.w, r.z * sn) + glm::vec3(0, 1e-6f, 0)));
    }
  unsigned row = static_cast<unsigned>(segments + 1);
  for (unsigned i = 0; i + 1 < rings.size(); ++i)
    for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s) {
      unsigned a = base + i * row + s, b = a + row;
      idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
}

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
    primitive_[static_cast<int>(MeshShape::Plane)] = Upload(v, {0, 2, 1, 0, 3, 2}, true);
  }
  {
    Verts v;
    for (auto [x, y] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) Vertex(v, {x, y, 0}, {0, 0, -1});
    primitive_[static_cast<int>(MeshShape::Quad)] = Upload(v, {0, 2, 1, 0, 3, 2}, true);
  }
}

MeshLibrary::~MeshLibrary() {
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
  for (GLuint a = 2; a <= 6; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  meshes_.push_back(m);
  return static_cast<int>(meshes_.size()) - 1;
}

void MeshLibrary::BindInstances(int id, size_t offset) const {
  glBindVertexArray(meshes_[static_cast<size_t>(id)].vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const GLsizei stride = kInstanceFloats * sizeof(float);
  for (GLuint c = 0; c < 5; ++c)
    glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + c * 4 * sizeof(float)));
}

int MeshLibrary::Capsule(float heightOverWidth) {
  int eighths = std::clamp(static_cast<int>(std::lround(heightOverWidth * 8.0f)), 8, 8 * 16);
  if (auto it = capsules_.find(eighths); it != capsules_.end()) return it->second;
  constexpr float kHalfPi = 1.5707963f;
  float h = static_cast<float>(eighths) / 8.0f;  // height for a width of 1
  float half = h * 0.5f - 0.5f;                  // centre of each end
  std::vector<glm::vec4> rings;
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
    auto key = std::make_pair(renderer.mesh, std::make_tuple(size.x, size.y, size.z));
    auto it = named_.find(key);
    if (it == named_.end()) it = named_.emplace(key, Named(renderer.mesh, size)).first;
    return it->second;
  }
  scratch_.assign(1, MeshPart{});
  MeshPart& p = scratch_[0];
  if (renderer.shape == MeshShape::Capsule) {
    float width = std::max(size.x, size.z);
    float ratio = width > 0.0f ? size.y / width : 1.0f;
    p.mesh = Capsule(ratio);
    float built = static_cast<float>(std::clamp(static_cast<int>(std::lround(ratio * 8.0f)), 8, 128)) / 8.0f;
    p.local = glm::scale(glm::mat4(1.0f), glm::vec3(size.x, size.y / built, size.z));
  } else {
    p.mesh = primitive_[static_cast<int>(renderer.shape)];
    p.local = glm::scale(glm::mat4(1.0f), size);
  }
  return scratch_;
}

std::vector<MeshPart> MeshLibrary::Named(const std::string& name, glm::vec3 s) {
  std::string n = name;
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto has = [&](const char* word) { return n.find(word) != std::string::npos; };
  const int box = primitive_[static_cast<int>(MeshShape::Box)];
  const int sphere = primitive_[static_cast<int>(MeshShape::Sphere)];
  const int cylinder = primitive_[static_cast<int>(MeshShape::Cylinder)];
  const glm::vec4 dark(0.3f, 0.3f, 0.32f, 1.0f);
  std::vector<MeshPart> parts;
  auto add = [&](int mesh, glm::vec3 at, glm::vec3 scale, int slot = 0, glm::vec4 tint = glm::vec4(1.0f)) {
    parts.push_back({mesh, Place(at * s, scale * s), slot, tint});
  };
  if (has("human") || has("character") || has("player") || has("person") || has("robot")) {
    // Within the unit box: body from the feet to the shoulders, head on top, arms at the sides.
    float bodyRatio = 0.62f / 0.42f * (s.y / std::max(s.x, 1e-6f));
    int body = Capsule(bodyRatio);
    float built = static_cast<float>(std::clamp(static_cast<int>(std::lround(bodyRatio * 8.0f)), 8, 128)) / 8.0f;
    parts.push_back({body, Place(glm::vec3(0, -0.14f, 0) * s, glm::vec3(0.42f * s.x, 0.62f * s.y / built, 0.42f * s.z)), 0,
                     glm::vec4(1.0f)});
    add(sphere, {0, 0.33f, 0}, {0.3f, 0.3f, 0.3f}, 1);
    add(box, {-0.27f, -0.08f, 0}, {0.1f, 0.42f, 0.12f}, 0, {0.85f, 0.85f, 0.85f, 1});
    add(box, {0.27f, -0.08f, 0}, {0.1f, 0.42f, 0.12f}, 0, {0.85f, 0.85f, 0.85f, 1});
  } else if (has("car") || has("truck") || has("vehicle") || has("bus")) {
    add(box, {0, -0.1f, 0}, {1.0f, 0.45f, 1.0f});
    add(box, {0, 0.25f, -0.05f}, {0.86f, 0.35f, has("truck") ? 0.35f : 0.55f}, 0, {0.9f, 0.95f, 1.0f, 1});
    for (float x : {-0.47f, 0.47f})
      for (float z : {-0.3f, 0.3f}) {
        glm::mat4 wheel = Place(glm::vec3(x, -0.32f, z) * s, glm::vec3(1.0f));
        wheel = glm::rotate(wheel, 1.5707963f, glm::vec3(0, 0, 1));
        parts.push_back({cylinder, glm::scale(wheel, glm::vec3(0.36f * s.y, 0.1f * s.x, 0.36f * s.y)), 1, dark});
      }
  } else if (has("tree")) {
    add(cylinder, {0, -0.3f, 0}, {0.14f, 0.4f, 0.14f}, 1, {0.55f, 0.4f, 0.3f, 1});
    add(sphere, {0, 0.2f, 0}, {0.8f, 0.6f, 0.8f});
  } else if (has("coin")) {
    glm::mat4 coin = glm::rotate(glm::mat4(1.0f), 1.5707963f, glm::vec3(1, 0, 0));
    parts.push_back({cylinder, glm::scale(coin, glm::vec3(s.x, 0.15f * s.z, s.y)), 0, glm::vec4(1.0f)});
  } else if (has("sphere") || has("ball")) {
    add(sphere, {0, 0, 0}, {1, 1, 1});
  } else if (has("cylinder") || has("pole")) {
    add(cylinder, {0, 0, 0}, {1, 1, 1});
  } else {
    add(box, {0, 0, 0}, {1, 1, 1});
  }
  return parts;
}

}  // namespace cr::render
