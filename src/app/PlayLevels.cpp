/*
 * Runs the game without a window, one engine tick per loop pass. Each pass gathers finger events
 * from a recording or from a player plus the screens' controls, feeds them to Input and the scene,
 * ticks, and then reads the state the tick left. A LevelWindow collects the figures of the level
 * in progress; a win, a loss or a spent frame budget turns it into a LevelReport, and a fresh
 * window takes its place. The event list shared with RecordingUsageAnalytics is how the loop
 * learns the outcome. Files, seed, screen size and the analytics recorder must be ready before the
 * scene loads.
 */
#include "app/PlayLevels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "app/FingerPlayer.h"
#include "app/InputFile.h"
#include "app/RecordingUsageAnalytics.h"
#include "app/StateHash.h"
#include "camera/CamFollow.h"
#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/PlayCounters.h"
#include "finale/PunchMinigame.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Project.h"
#include "platform/data/SceneDataError.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Settings.h"
#include "platform/kinds/Input.h"
#include "platform/kinds/Ui.h"
#include "platform/kinds/UiLayout.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "player/PlayerMovement.h"
#include "ui/UIManager.h"

namespace cr::app {

namespace {

// The step handed to every tick, however long the tick really took, so game time does not depend
// on the machine's speed.
constexpr float kFrame = 1.0f / 60.0f;
using Clock = std::chrono::steady_clock;

// Rounds to three decimals for the report: 12.34567 becomes 12345.67, then 12346, then 12.346.
double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A null reference counts as hidden, and so does a screen whose parent is inactive.
bool Showing(const Ref<GameObject>& screen) { return screen && screen->activeInHierarchy(); }

// The screen on show, for the trace: the first of the four that is active.
const char* ScreenShown() {
  UIManager* ui = UIManager::Instance();
  if (!ui) return "none";
  if (Showing(ui->_beforeGame)) return "before-game";
  if (Showing(ui->_inGameUI)) return "in-game";
  if (Showing(ui->_winUI)) return "win";
  if (Showing(ui->_failUI)) return "fail";
  return "none";
}

// The first active, clickable control on `screen`, once it shows.
ScreenControl* ControlOn(const Ref<GameObject>& screen) {
  // Null means either that the screen is hidden or that nothing on it can be clicked yet; callers
  // simply try again on a later frame.
  if (!Showing(screen)) return nullptr;
  for (ScreenControl* c : screen->GetComponentsInChildren<ScreenControl>())
    if (c->interactable && c->enabled()) return c;
  return nullptr;
}

// The middle of a control on the screen, where a player's finger lands on it.
Vec2 CentrePixel(const Widget& w) {
  // A rectangle at x 100 that is 200 wide gives x 200, in the same pixels Input takes.
  const PixelRect r = UiLayout::ScreenRectOf(w);
  return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

std::string ReadWholeFile(const std::string& path, const char* option) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SimSetupError(fmt::format("{}: cannot read \"{}\": {}", option, path, std::strerror(errno)));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An empty path means the option was not given and yields null, which users of the stream test
// for. An existing file is emptied here, even if a later step of the setup fails.
std::unique_ptr<std::ofstream> OpenForWriting(const std::string& path, const char* option) {
  if (path.empty()) return nullptr;
  auto out = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
  if (!*out) throw SimSetupError(fmt::format("{}: cannot write \"{}\": {}", option, path, std::strerror(errno)));
  return out;
}

// Objects already invalidated may still be in the scene's list, so the list's size alone would
// count too many.
int64_t LiveObjects(const Scene& scene) {
  int64_t n = 0;
  for (const GameObject* go : scene.objects())
    if (go && !go->invalidated()) ++n;
  return n;
}

// Takes its own copy of the samples because the percentile step reorders them. No samples gives
// all zeros.
FrameTimes Summarise(std::vector<double> ms) {
  FrameTimes t;
  if (ms.empty()) return t;
  double sum = 0.0;
  for (double v : ms) sum += v;
  t.mean = sum / static_cast<double>(ms.size());
  t.max = *std::max_element(ms.begin(), ms.end());
  // Nearest rank, turned into an index: 250 samples give ceil(247.5) = 248, so index 247; a single
  // sample gives index 0. The empty case has to be gone by now, or the subtraction would wrap.
  const size_t k = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(ms.size()))) - 1;
  std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(k), ms.end());
  t.p99 = ms[k];
  return t;
}

// Creating one takes the snapshot, through the initialisers. The play counters run on from level
// to level, so a level's own figure is the difference from its snapshot.
struct CounterSnapshot {
  int64_t buildings = PlayCounters::buildingsDestroyed;
  int64_t floors = PlayCounters::floorsBroken;
  int64_t hits = PlayCounters::destructablesHit;
  int64_t climbs = PlayCounters::climbs;
  int64_t crashes = PlayCounters::crashes;
};

// One level's stretch of the run: from the frame after the previous level ended (or the run's
// first frame) to the frame its outcome is known.
struct LevelWindow {
  int64_t firstFrame = 1;
  // The clocks and counters are read when the window is created, so it must be made at the moment
  // its level's stretch begins.
  Clock::time_point wallStart = Clock::now();
  double simStart = Time::time;
  CounterSnapshot counters;
  size_t firstEvent = 0;
  Ref<LevelScript> root;
  // LevelCount is one less than the level's number: starting at level 5 stores 4, which gives 5
  // here.
  int level = LevelManager::LevelCount + 1;
  std::string templateName;
  MemoryUse afterLoad;
  int64_t objectsAfterLoad = 0;
  int64_t loadFrame = 0;  // the frame the root appeared; 0 once its memory is taken
  float maxSize = 0.0f;
  // Stays set once the minigame has started, so a flag that has dropped again by the level's end
  // does not lose the score.
  bool punchSeen = false;
  std::vector<double> frameMs;
};

// Writes the per-frame rows of `--trace`.
class Trace {
 public:
  // Without a stream, every method of the trace does nothing, so the loop can call them
  // unconditionally.
  explicit Trace(std::unique_ptr<std::ofstream> out) : out_(std::move(out)) {
    if (out_)
      *out_ << "frame,level,time_scale,fixed_step,player_state,x,y,z,current_size,target_size,camera_state,screen,"
               "finger_down,finger_x\n";
  }

  // With no player the position, size and state columns stay empty, which keeps the column count
  // the same in every row.
  void Row(int64_t frame, int level, const PlayerMovement* player) {
    if (!out_) return;
    std::string state, x, y, z, size, target;
    if (player) {
      const Vec3 p = player->transform()->position();
      state = ToString(player->currentState);
      x = fmt::format("{}", p.x);
      y = fmt::format("{}", p.y);
      z = fmt::format("{}", p.z);
      size = fmt::format("{}", player->currentSize);
      target = fmt::format("{}", player->targetSize);
    }
    CamFollow* cam = CamFollow::I();
    const std::vector<Finger>& fingers = Input::fingers();
    // Only the first finger is traced; finger_x is left empty while it is up, so 0 always means
    // the left edge.
    const bool down = !fingers.empty() && fingers.front().isTouching;
    *out_ << fmt::format("{},{},{},{},{},{},{},{},{},{},{},{},{},{}\n", frame, level, Time::timeScale,
                         Time::fixedDeltaTime, state, x, y, z, size, target,
                         cam ? ToString(cam->currentCamState) : "", ScreenShown(), down ? 1 : 0,
                         down ? fmt::format("{}", fingers.front().screenPosition.x) : std::string());
  }

  void Close() {
    if (out_) out_->flush();
  }

 private:
  std::unique_ptr<std::ofstream> out_;
};

}  // namespace

nlohmann::ordered_json LevelReport::ToJson() const {
  nlohmann::ordered_json j;
  j["level"] = level;
  j["template"] = templateName;
  j["outcome"] = outcome;
  j["frames"] = frames;
  j["sim_seconds"] = Round3(simSeconds);
  j["wall_ms"] = Round3(wallMs);
  j["final_size"] = Round3(finalSize);
  j["max_size"] = Round3(maxSize);
  j["coins"] = coins;
  j["total_coins"] = totalCoins;
  j["buildings_destroyed"] = buildingsDestroyed;
  j["floors_broken"] = floorsBroken;
  j["destructables_hit"] = destructablesHit;
  j["climbs"] = climbs;
  j["crashed"] = crashed;
  // The key is present in every line, with null when no minigame was played, so readers need not
  // test for it.
  j["punch_score"] = punchScore ? nlohmann::ordered_json(Round3(*punchScore)) : nlohmann::ordered_json(nullptr);
  j["events"] = events;
  j["frame_ms"] = {{"mean", Round3(frameMs.mean)}, {"p99", Round3(frameMs.p99)}, {"max", Round3(frameMs.max)}};
  // Written as 16 hex digits in a string, since many JSON readers hold numbers as doubles and
  // would lose bits above 2^53. The value 255 reads 00000000000000ff.
  j["state_hash"] = fmt::format("{:016x}", stateHash);
  return j;
}

std::vector<LevelReport> PlayLevels(const SimOptions& options, std::ostream* jsonOut, const SimHooks& hooks) {
  // Everything that can be wrong with the request is found before the first frame.
  std::optional<InputFile> input;
  if (options.mode == SimMode::Input) {
    try {
      // Problems with the recording become a SimSetupError, which callers tell apart from a run
      // that broke off midway.
      input = InputFile::Parse(ReadWholeFile(options.input, "--input"), options.input);
    } catch (const InputFileError& e) {
      throw SimSetupError(e.what());
    }
  }
  Project project;
  try {
    project = LoadProject(options.assets);
  } catch (const SceneDataError& e) {
    throw SimSetupError(e.what());
  }
  // Both output files are opened now so that a bad path stops the run before any level is played.
  auto record = OpenForWriting(options.record, "--record");
  Trace trace(OpenForWriting(options.trace, "--trace"));

  // Not fatal: the run goes on without the folder.
  if (!Settings::Open(options.dataDir.empty() ? Settings::DefaultDataDir() : std::filesystem::path(options.dataDir)))
    std::fprintf(stderr, "cityrunner: the data folder cannot be used; stored values stay in memory\n");
  uint64_t seed = 0;
  if (options.seed) {
    seed = *options.seed;
  } else {
    std::random_device device;
    // One draw fills the high 32 bits and another the low 32. The seed is printed because the run
    // could not be repeated without it.
    seed = (static_cast<uint64_t>(device()) << 32) ^ device();
    std::fprintf(stderr, "cityrunner: seed %llu (--seed %llu plays this run again)\n",
                 static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
  }
  // Must come before the scene loads, so that random draws made while loading follow the seed too.
  Random::InitState(seed);
  // The headless screen has the run's size, so widgets, presses and screenshots agree.
  Screen::width = options.width;
  Screen::height = options.height;

  Scene scene(project);
  // Shared by the recorder, which appends, and the loop below, which reads. It is installed before
  // the scene loads so that events sent during loading are kept as well.
  auto sentEvents = std::make_shared<std::vector<std::string>>();
  UsageAnalyticsSdk::Install(std::make_unique<RecordingUsageAnalytics>(sentEvents));
  {
    // Load errors are logged by the loader; the run cannot go on without its scene.
    LogCapture capture;
    if (!LoadScene("scene.json")) {
      size_t errors = 0;
      for (const LogLine& l : capture.lines())
        if (l.level == LogLevel::Error) ++errors;
      throw SimSetupError(fmt::format("the scene did not load ({} error{} above)", errors, errors == 1 ? "" : "s"));
    }
  }
  // A chosen start level lives in memory only; the store changes with the next win, as in play.
  if (options.startLevel) LevelManager::LevelCount = *options.startLevel - 1;

  // Stays null in the other modes; then only the screens' controls get pressed.
  std::unique_ptr<FingerPlayer> player;
  if (options.mode == SimMode::Bot) player = MakeBot(seed);
  if (options.mode == SimMode::Wander) player = MakeWanderer(seed);
  if (record) InputFile::WriteHeader(*record, Screen::width, Screen::height);

  Engine engine(scene);
  std::vector<LevelReport> reports;
  reports.reserve(static_cast<size_t>(options.levels));
  std::vector<FingerEvent> frameEvents;
  frameEvents.reserve(16);
  // Index of the first recorded event not yet played. It only moves forward, so the recording must
  // list its events in frame order.
  size_t nextInput = 0;
  // Fits a recording to this run's screen: one made 1080 wide and played at 540 gives 0.5, so x
  // 300 lands at 150.
  const float scaleX = input ? static_cast<float>(Screen::width) / static_cast<float>(input->width) : 1.0f;
  const float scaleY = input ? static_cast<float>(Screen::height) / static_cast<float>(input->height) : 1.0f;
  Vec2 fingerAt{};
  // The screen whose control was last pressed: pressed once per showing.
  Ref<GameObject> pressedScreen;
  auto window = std::make_unique<LevelWindow>();
  // Reserves the frame budget but at most 65536 samples, so a huge budget does not claim its
  // memory up front; the vector still grows past that.
  window->frameMs.reserve(static_cast<size_t>(std::min<int64_t>(options.frames, 1 << 16)));

  // Frames count from 1 through the whole run, not per level. Recordings, the background option
  // and the hooks all use this number.
  for (int64_t frame = 1; static_cast<int>(reports.size()) < options.levels; ++frame) {
    frameEvents.clear();
    UIManager* ui = UIManager::Instance();
    // Once the pressed screen has gone, its next showing may be pressed again.
    if (pressedScreen && !Showing(pressedScreen)) pressedScreen = nullptr;
    if (input && nextInput < input->events.size()) {
      // A recording is the only finger while it has events left.
      for (; nextInput < input->events.size() && input->events[nextInput].frame == frame; ++nextInput) {
        // Scales a copy, leaving the recording itself in its own pixels.
        FingerEvent e = input->events[nextInput].event;
        e.pixel = {e.pixel.x * scaleX, e.pixel.y * scaleY};
        frameEvents.push_back(e);
      }
    } else {
      if (player) player->Frame(frame, frameEvents);
      // The controls a player presses between levels: start, and continue after a win or a fail.
      if (ui && !pressedScreen) {
        for (const Ref<GameObject>* screen : {&ui->_beforeGame, &ui->_winUI, &ui->_failUI}) {
          if (ScreenControl* c = ControlOn(*screen)) {
            const Vec2 at = CentrePixel(*c);
            // Down and up go out in the same frame, so the whole click is delivered before the
            // tick.
            frameEvents.push_back({FingerEvent::Kind::Down, at});
            frameEvents.push_back({FingerEvent::Kind::Up, at});
            break;
          }
        }
      }
    }
    // Added after either source of events, so it works with recordings too. The resume follows one
    // frame later, which leaves exactly one tick between the two.
    if (options.backgroundAt && frame == *options.backgroundAt) frameEvents.push_back({FingerEvent::Kind::Background, {}});
    if (options.backgroundAt && frame == *options.backgroundAt + 1) frameEvents.push_back({FingerEvent::Kind::Resume, {}});

    // Events from every source pass through here, in order, so the file for --record holds the
    // screens' presses as well as the player's moves.
    for (const FingerEvent& e : frameEvents) {
      switch (e.kind) {
        case FingerEvent::Kind::Down:
          fingerAt = e.pixel;
          Input::Down(0, fingerAt);
          // A press while a screen's control shows is that screen's press, whoever made it.
          if (ui && !pressedScreen)
            for (const Ref<GameObject>* screen : {&ui->_beforeGame, &ui->_winUI, &ui->_failUI})
              if (ControlOn(*screen)) pressedScreen = *screen;
          break;
        case FingerEvent::Kind::Move:
          fingerAt = e.pixel;
          Input::Move(0, fingerAt);
          break;
        case FingerEvent::Kind::Up:
          // A finger lifts where it last was.
          Input::Up(0, fingerAt);
          break;
        case FingerEvent::Kind::Background:
          scene.SendApplicationPause(true);
          break;
        case FingerEvent::Kind::Resume:
          scene.SendApplicationPause(false);
          break;
      }
      // Written with this run's frame number and already scaled pixels, which match the screen
      // size in the header.
      if (record) InputFile::WriteEvent(*record, frame, e);
    }

    // Only the tick is timed; hooks, tracing and hashing stay out of the frame times, though they
    // do count in the level's wall time.
    const Clock::time_point tickStart = Clock::now();
    engine.Tick(kFrame);
    window->frameMs.push_back(Ms(Clock::now() - tickStart));
    if (hooks.afterFrame) hooks.afterFrame(scene, frame);

    LevelScript* level = LevelManager::_currentLevel.get();
    // A changed root is the sign of a new level. Its number and template are noted only now, so
    // until then the window keeps the previous ones.
    if (level && level != window->root.get()) {
      window->root = level;
      window->level = LevelManager::LevelCount + 1;
      window->templateName = level->gameObject()->name();
      window->loadFrame = frame;
    }
    // Two frames on the level is built: its starts have run and its bodies are in the world (the
    // old root went on the frame the new one came, but a new level's bodies join a frame later).
    if (window->loadFrame > 0 && frame >= window->loadFrame + 2) {
      // A root first seen on frame 10 is measured after frame 12. Clearing loadFrame makes this
      // happen once per root.
      window->afterLoad = MemoryUse::Now();
      window->objectsAfterLoad = LiveObjects(scene);
      window->loadFrame = 0;
    }
    PlayerMovement* current = level ? level->currentPlayer.get() : nullptr;
    if (current) window->maxSize = std::max(window->maxSize, current->currentSize);
    if (PunchMinigame* game = PunchMinigame::I(); game && game->isPunchStarted) window->punchSeen = true;
    trace.Row(frame, window->level, current);

    std::string outcome;
    // Starts at this level's first event, so an earlier level's "Win:" cannot end it, and stops at
    // the first outcome found.
    for (size_t i = window->firstEvent; i < sentEvents->size() && outcome.empty(); ++i) {
      const std::string& e = (*sentEvents)[i];
      if (e.starts_with("Win:")) outcome = "win";
      if (e.starts_with("Lose:")) outcome = "fail";
    }
    // Both ends count: first frame 601 and current frame 900 make 300 frames.
    const int64_t levelFrames = frame - window->firstFrame + 1;
    // An outcome on the last frame of the budget still counts; only a level without one becomes a
    // timeout.
    if (outcome.empty() && levelFrames < options.frames) continue;
    if (outcome.empty()) outcome = "timeout";

    LevelReport r;
    // Taken first, before the report's own strings and the hash can add to the heap.
    r.memoryAtEnd = MemoryUse::Now();
    // The level ended before its two frames were up, so the figures at its end stand in for those
    // after loading.
    if (window->loadFrame > 0) {
      window->afterLoad = r.memoryAtEnd;
      window->objectsAfterLoad = LiveObjects(scene);
    }
    r.memoryAfterLoad = window->afterLoad;
    r.objectsAfterLoad = window->objectsAfterLoad;
    r.level = window->level;
    r.templateName = window->templateName;
    r.outcome = outcome;
    r.frames = levelFrames;
    r.simSeconds = Time::time - window->simStart;
    r.wallMs = Ms(Clock::now() - window->wallStart);
    r.finalSize = current ? current->currentSize : 0.0f;
    r.maxSize = window->maxSize;
    r.coins = level ? level->thisLevelCoin : 0;
    GameManager* gm = GameManager::I();
    r.totalCoins = (ui ? ui->totalCoin : 0) + (gm ? gm->thisLevelCoin : 0);
    // With 12 at the snapshot and 15 now, this level destroyed 3.
    r.buildingsDestroyed = PlayCounters::buildingsDestroyed - window->counters.buildings;
    r.floorsBroken = PlayCounters::floorsBroken - window->counters.floors;
    r.destructablesHit = PlayCounters::destructablesHit - window->counters.hits;
    r.climbs = PlayCounters::climbs - window->counters.climbs;
    r.crashed = PlayCounters::crashes > window->counters.crashes;
    if (PunchMinigame* game = PunchMinigame::I(); game && window->punchSeen) r.punchScore = game->currentScore;
    // Takes all events up to now, including those sent after the outcome within the same frame.
    r.events.assign(sentEvents->begin() + static_cast<std::ptrdiff_t>(window->firstEvent), sentEvents->end());
    // Empties the window's samples, which is fine because the window is not asked for them again.
    r.frameMs = Summarise(std::move(window->frameMs));
    // Must come before a timed-out level is restarted, or the digest would describe the restart.
    r.stateHash = StateHash(scene);
    if (hooks.levelEnded) hooks.levelEnded(r);
    if (jsonOut) {
      *jsonOut << r.ToJson().dump() << '\n';
      // Flushed per level, so finished levels are already out if the run breaks off later.
      jsonOut->flush();
    }
    reports.push_back(std::move(r));
    // Leaves before any restart, so the atEnd hook sees the scene as the last level ended.
    if (static_cast<int>(reports.size()) >= options.levels) break;

    if (outcome == "timeout") {
      // Nothing on screen moves the game on: start the level again, as its end screens would.
      std::fprintf(stderr, "cityrunner: level %d timed out after %lld frames; it starts again\n", window->level,
                   static_cast<long long>(levelFrames));
      // A plain runtime_error rather than SimSetupError, because levels have been played by now.
      if (!gm) throw std::runtime_error("the scene has no GameManager: the run cannot go on");
      gm->WinToBeforeFunction();
    }
    // These are carried into the new window because the old root may stay for some frames. With an
    // empty root there, the next pass would take the finished level for a new one.
    const Ref<LevelScript> oldRoot = window->root;
    const int oldLevel = window->level;
    const std::string oldTemplate = window->templateName;
    const MemoryUse oldAfterLoad = window->afterLoad;
    const int64_t oldObjects = window->objectsAfterLoad;
    window = std::make_unique<LevelWindow>();
    window->firstFrame = frame + 1;
    // Skips everything sent so far, so the old outcome is not found again.
    window->firstEvent = sentEvents->size();
    window->root = oldRoot;
    window->level = oldLevel;
    window->templateName = oldTemplate;
    window->afterLoad = oldAfterLoad;
    window->objectsAfterLoad = oldObjects;
    window->frameMs.reserve(static_cast<size_t>(std::min<int64_t>(options.frames, 1 << 16)));
  }
  // The scene is local to this function, so the hook must be done with it before returning.
  if (hooks.atEnd) hooks.atEnd(scene);
  trace.Close();
  if (record) record->flush();
  return reports;
}

}  // namespace cr::app
