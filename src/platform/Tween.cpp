// Placeholder until the tween implementation lands.
#include "platform/Tween.h"

namespace cr {
struct TweenManager::Data {};
TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;
void TweenManager::Update(UpdateType, float, float) {}
void TweenManager::KillAll(bool) {}
size_t TweenManager::activeCount() const { return 0; }
}  // namespace cr
