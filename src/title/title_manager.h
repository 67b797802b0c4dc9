// TitleManager: the title scene's controller.
//
// It knows whether a saved game exists ("KEY_DATE2" is 1), starts a new game
// (wiping the whole store first) or continues the saved one, asks before a
// new game would overwrite saved progress, and hands over to "GameScene" 5 s
// after the choice while the covering wall is shown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/assets.h"
#include "platform/component.h"
#include "platform/scene_object.h"
#include "title/links.h"

namespace karakuri {

class TitleManager : public Component {
 public:
  TitleManager();

  // 1 while a saved game exists; read by the full-screen advert holder.
  std::int32_t Date2 = 0;
  ObjectRef Fadewall;      // shown once a game starts, until the scene changes
  ObjectRef NewGameCheck;  // "overwrite the saved game?" with yes and no
  ObjectRef Fadeinwall;    // covers the title for the first 2.5 s
  Sound GAME = nullptr;
  Sound push2 = nullptr;
  Sound song1 = nullptr;
  // The privacy page; only an https link is ever opened.
  std::string privacy_url;
  // The controller's own audio player: the object it sits on.
  SceneObject* audioSource = nullptr;

  void start() override;
  // The back key answers the new-game question with no.
  bool back_key() override;

  void PushNewGame();
  void NewGameCheck_Yes();
  void NewGameCheck_No();
  void PushLoadGame();
  void AAPush_Puraibasi();
  void Song1();

 private:
  void FadeinDelete();
  void GAMESCENE();
  LinkButton privacy_link_;
  // Wipes the store, starts the hand-over and marks a saved game.
  void start_new_game();
  // The hand-over shared by a new game and a continue.
  void begin_game();
};

}  // namespace karakuri
