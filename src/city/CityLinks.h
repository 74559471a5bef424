#pragma once
// What the city needs from the rest of the game (the level root, the player, the camera, the
// effect pool, hittable objects), reached through hooks the game wires up when a level starts.
// An unset hook means that part of the game is absent: the city goes on without it.

#include <functional>

#include "platform/base/Math.h"

namespace cr {

class GameObject;
class Transform;

class CityLinks {
 public:
  // The current level root; broken floor pieces move under it. Null: they go to the scene root.
  static inline std::function<Transform*()> levelRoot;
  // Adds the coins of one floor the robot broke to the current level.
  static inline std::function<void()> increaseCoin;
  // The player controller's current size.
  static inline std::function<float()> playerCurrentSize;
  // One camera shake: magnitude, roughness, fade-in and fade-out times.
  static inline std::function<void(float, float, float, float)> shakeCamera;
  // Takes a pooled dust burst to `position`; returns its object, or null.
  static inline std::function<GameObject*(Vec3 position)> spawnBuildingDown;
  // Hits every hittable object under `root` (active objects, root included) with `dir` and `size`.
  static inline std::function<void(GameObject* root, Vec3 dir, float size)> hitDestructables;

  // The level root, or null when no level is wired.
  static Transform* LevelRoot() { return levelRoot ? levelRoot() : nullptr; }
  // Forgets every hook (each new scene starts unwired).
  static void Reset();
};

}  // namespace cr
