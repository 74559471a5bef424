#include "platform/render/CameraShakeView.h"

#include "platform/kinds/Camera.h"
#include "platform/kinds/CameraShake.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace cr::render {

void CameraShakeView::AdjustView(const Scene& scene, CameraView& view) {
  // The main camera is the first active object tagged so, as Camera::MainView picks it.
  for (const GameObject* go : scene.objects()) {
    if (!go || go->invalidated() || !go->activeInHierarchy() || go->destroyPending()) continue;
    if (!go->CompareTag(Camera::kMainTag)) continue;
    if (const CameraShake* shake = go->GetComponent<CameraShake>(); shake && shake->enabled()) shake->ApplyTo(view);
    return;
  }
}

}  // namespace cr::render
