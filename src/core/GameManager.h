#pragma once
// The game state: owns the play flag and carries out the four transitions of a level's life
// (into before-game, start, win, fail). Its Start runs last of the scene's (highest execution
// order) and performs the first before-game transition.

#include "core/Singleton.h"

namespace cr {

class GameManager : public Singleton<GameManager> {
 public:
  // The execution order that makes this Start come after every other component's.
  static constexpr int kExecutionOrder = 10000;

  int targetFrameRate = 60;
  // True only while a level is being played.
  static inline bool CanPlay = false;
  // Coins of the last won level; stored with the win, added to the total shown by the next
  // before-game transition.
  int thisLevelCoin = 0;

  void Reflect(FieldVisitor& v) override;
  // Vertical sync off, the frame rate requested.
  void Awake() override;
  // The first before-game transition.
  void Start() override;

  // Enters the before-game state: coins of the last win added, the next level root created.
  // Does nothing while the level it made last is still unplayed (a double tap on continue).
  void WinToBeforeFunction();
  // The before-game start control: play begins on the loaded level; nothing while already playing.
  void BeforeGameStartButton();
  // The level is won: counter advanced and stored, win screen.
  void WinGame();
  // The level is lost: the player stopped, fail screen, counter unchanged.
  void Fail();

 private:
  // The level root made by the last before-game transition has not been started yet.
  bool levelUnplayed_ = false;
};

}  // namespace cr
