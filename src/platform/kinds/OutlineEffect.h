#pragma once
// An outline highlight drawn round a set of objects. The set is every active mesh renderer that
// uses one of `materials`, taken when Refresh is called and taken again once that frame's updates
// are over (a level refreshes its outlines before it builds its street, in the same frame);
// objects made in later frames are not outlined until the next refresh. The effect shows while
// the component is enabled. The renderer reads `outlined()`; the engine itself draws nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/data/Reflect.h"
#include "platform/kinds/Material.h"
#include "platform/scene/Component.h"

namespace cr {

class OutlineEffect : public Component {
 public:
  // Scene data.
  std::vector<std::shared_ptr<Material>> materials;  // renderers using one of these are outlined
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  float width = 2.0f;  // screen pixels

  void Reflect(FieldVisitor& v) override;

  // Rebuilds the outlined set from the scene's active renderers that use one of `materials`, now
  // and again at the end of this frame's updates.
  void Refresh();
  // Takes the set again when a refresh of this frame asked for it.
  void LateUpdate() override;
  // Shows or hides the outline (the set is kept either way).
  void SetOutline(bool on) { SetEnabled(on); }
  bool isShowing() const { return isActiveAndEnabled(); }
  // The renderers of the last refresh that still live (destroyed ones are dropped here).
  const std::vector<Ref<MeshRenderer>>& outlined();

 private:
  void TakeSet();
  std::vector<Ref<MeshRenderer>> outlined_;
  int64_t retakeFrame_ = -1;  // the frame whose end takes the set again
};

}  // namespace cr
