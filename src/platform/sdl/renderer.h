// Draws the scene tree into an SDL renderer whose logical size is the
// 720 x 1280 canvas, plus the few shapes the desktop back end draws itself
// (house adverts, error messages).
//
// Canvas coordinates have their origin at the centre of the screen and y up;
// SDL's have it at the top-left corner and y down. Everything here takes
// canvas coordinates.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/picture_manifest.h"
#include "platform/scene_object.h"

namespace karakuri::desktop {

// The whole canvas as a rectangle.
Rect canvas_rect();

class SceneRenderer {
 public:
  // `picture_dir` holds the build's picture manifest (manifest.txt) and the
  // pictures it lists, NAME.webp and, where made, NAME@2x.webp.
  SceneRenderer(SDL_Renderer* renderer, std::string picture_dir, std::string font_path, std::ostream& err);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Output pixels per canvas unit; text is rasterised at this density so it
  // stays sharp in a large window or on a high-DPI screen.
  // Crossing 1 switches between the 1x and 2x pictures, so the textures
  // loaded for the other size are dropped.
  void set_density(float density);
  // The language of the pictures: a picture with texts has a rendering per
  // language, stored as "LANG/NAME" ("en/title/button_newgame"); an empty
  // code (or a picture without one) draws NAME itself, in Japanese. Text
  // in English is drawn in the proportional face ipagp.ttf where the font's
  // folder has it (the game's font is fixed-width in Latin letters).
  void set_picture_language(const std::string& code);

  // Clears the canvas and draws the tree: pictures tinted by their colour,
  // text, children clipped to masks. Objects outside the canvas or the
  // current clip are skipped.
  //
  // While something animates (a fade, a wipe), most of what is drawn stays
  // the same from frame to frame and lies under the part that moves. The
  // frame is first collected as a list of draws; the longest run of draws
  // at its start that matched the previous frame is kept rendered in one
  // canvas-sized texture, so the next frame that starts with the same run
  // copies that texture and draws only the rest. The texture is kept only
  // where drawing the run costs well more than copying it, or where a veil
  // over the whole canvas follows (a fade is then the kept layers laid over
  // the veil's colour in one pass). Draws under an opaque draw of the whole
  // canvas are left out before any picture is decoded.
  void draw_scene(const SceneObject& root);
  // As draw_scene, unless the scene's draws are those of the last frame
  // drawn to the screen, at the same density, and no still layers are
  // kept: the screen shows them
  // already, so nothing is drawn and false is returned (the tree changed
  // in a way that does not show, as a view change's second frame).
  bool draw_scene_if_changed(const SceneObject& root);

  void fill_rect(const Rect& rect, Color color);
  void outline_rect(const Rect& rect, Color color, float thickness);
  // Text centred on (x, y), wrapped at `wrap_width` canvas units (0: only at
  // line breaks).
  // Returns whether anything was drawn.
  bool draw_text(const std::string& text, float font_size, Color color, float x, float y, float wrap_width = 0);
  // The height in canvas units that draw_text gives the same text (0 when
  // it draws nothing).
  float text_height(const std::string& text, float font_size, float wrap_width = 0);
  // Draws a picture by asset name into `rect`. Returns false when it cannot
  // be loaded; `quiet` leaves such a failure unreported.
  bool draw_picture(const std::string& name, const Rect& rect, Color color, bool quiet = false);
  // Whether a picture file for `name` is there to load.
  bool has_picture_file(const std::string& name) const;

  // Messages about pictures or the font that failed to load, each reported
  // once; taken by the caller.
  std::vector<std::string> take_errors();
  // Pictures and texts drawn by the last draw_scene (to check culling).
  int drawn() const { return drawn_; }
  // Draws of the last draw_scene served by the kept texture of still layers.
  int drawn_from_cache() const { return drawn_from_cache_; }
  // Draws the last draw_scene carried out, into the kept layers or onto the
  // screen: not those wholly under a later opaque draw.
  int performed() const { return performed_; }
  // Bytes of picture textures loaded now, and the budget they are held to
  // together with the kept still layers (while something animates, the
  // pictures the frame does not draw make room for those).
  std::size_t texture_bytes() const { return texture_bytes_; }
  // Bytes of rendered texts kept now.
  std::size_t text_bytes() const { return text_bytes_; }
  std::size_t texture_budget() const;
  // Bytes of the kept still layers (0 when none are kept).
  std::size_t still_bytes() const { return still_bytes_; }
  // Decodes ahead the pictures that `objects` would draw if each were shown
  // in the middle of the canvas, nearest first, until `slice` has passed. A
  // picture is decoded a few kilobytes of its file at a time, so a large one
  // goes on in the next call where the slice ends (at least one piece is
  // decoded in each call); one begun for objects that a later call no longer
  // names is dropped. What they hold (a picture under way too) together with
  // what the last frame drew (and the kept still layers) stays within the
  // picture budget: the pictures that do not fit are left for later, and
  // nothing the last frame drew is released for them. Returns true when
  // nothing is left to do for these objects.
  bool decode_ahead(const std::vector<const SceneObject*>& objects, std::chrono::nanoseconds slice);
  // Picture files decoded so far, ahead or for drawing (for tests).
  int decodes() const { return decodes_; }
  // Whether the picture of this scene name is loaded now.
  bool has_texture(const std::string& name) const;
  // Textures are gone after a device reset; load them again when needed.
  void forget_textures();
  // How many times the textures were forgotten (so pictures decoded ahead
  // are known to be gone).
  std::uint64_t forgotten() const { return forgotten_; }
  // Target textures lose their pixels when the targets are reset.
  void forget_still_layers();

 private:
  struct Texture {
    SDL_Texture* texture = nullptr;  // nullptr: not decoded yet, failed to load, or a solid picture
    bool solid = false;              // no texture: a solid, empty or layered picture
    bool loaded = false;             // a picture that can be drawn (its file may not be decoded yet)
    bool quiet = false;              // a failure to load it is not reported
    std::string file;                // the name in the manifest (the language's own, where it has one)
    float density = 1;               // pixels per canvas unit
    int width = 0, height = 0;       // pixels of the stored box
    PictureEntry entry;              // size and stored box, canvas units
    std::uint64_t id = 0;            // never reused, unlike the pointer
    std::uint64_t last_used = 0;
    std::size_t bytes = 0;
    bool under_still = false;  // the last frame showed it only through the kept still layers
  };
  struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::size_t bytes = 0;
    std::uint64_t id = 0;
    std::uint64_t last_used = 0;
  };
  // One draw of a frame: a texture copied (tinted) into `dst`, or, without a
  // texture, `dst` filled with the colour; within `clip`.
  struct Draw {
    Texture* source = nullptr;  // the picture, decoded when the frame is drawn
    SDL_Texture* texture = nullptr;
    bool opaque = false;  // a texture without see-through pixels
    std::uint64_t id = 0;
    SDL_FRect dst{};
    SDL_Rect clip{};
    Uint8 rgba[4] = {0, 0, 0, 0};
    bool same(const Draw& o) const;
  };

  void draw_object(const SceneObject& o, float parent_x, float parent_y, const Rect& clip);
  void set_clip(const Rect& clip);
  // Draws a loaded picture whose whole frame is `rect`, tinted by `color`.
  bool emit_picture(Texture& t, const Rect& rect, Color color);
  // Draws a layered picture's layers, clipped to its frame `rect`.
  void emit_layers(const PictureEntry& e, const Rect& rect, Color color);
  void emit(Draw d);
  void perform(const Draw& d);
  // Performs the draws [from, to) of the frame but those wholly under a
  // later opaque draw of the same range.
  void perform_visible(std::size_t from, std::size_t to);
  bool draw_scene_unless_shown(const SceneObject& root, bool unless_shown);
  // Whether `d` is a see-through fill over the whole canvas (a fade).
  static bool is_veil(const Draw& d);
  // Whether the first `run` draws of the frame cost enough to keep them
  // rendered in one canvas-sized texture.
  bool worth_keeping(std::size_t run) const;
  void flush_frame();
  // The record of a picture by its scene name; its file is not decoded yet.
  Texture* picture(const std::string& name, bool quiet);
  // Decodes a picture file into its texture, where not done yet (the rest
  // of it, where decoding ahead began it); false when it cannot be loaded
  // (reported once).
  bool decode(Texture& t);
  // A picture being decoded, a slice at a time (defined in renderer.cpp).
  struct Sliced;
  // Reads the files of `t` and makes their decoders and the room for their
  // pixels, which count in texture_bytes_ from now; nullptr when it cannot
  // (the file's `path` and the `error` say why).
  std::unique_ptr<Sliced> begin_sliced(Texture& t, std::string& path, std::string& error);
  // Decodes on until `deadline` (none: to the end). True when it ended:
  // `t` has its texture, or it failed (reported, and `t` is not loaded).
  bool run_sliced(Texture& t, Sliced& s, std::optional<std::chrono::steady_clock::time_point> deadline);
  // One step of decoding ahead: goes on with `t` (begun here where it is
  // not the picture under way, which is dropped) until `deadline`. True
  // when it ended, false when it goes on in a later step.
  bool decode_step(Texture& t, std::chrono::steady_clock::time_point deadline);
  // Drops the picture under way and what it held.
  void drop_sliced();
  void failed(Texture& t, const std::string& path, const std::string& error);
  // Leaves out of the collected frame the draws under a later opaque draw
  // of the whole canvas: a picture hidden so (the game under the ending's
  // screens) is never loaded, and one that is loaded may be released.
  void drop_hidden_draws();
  // Marks the pictures of the frame as used, those of the first `under`
  // draws as shown through the kept still layers only.
  void mark_draws(std::size_t under);
  // Decodes the pictures of the frame's draws from `from` to `to`; those
  // that fail to load are left out of the frame (false then).
  bool decode_draws(std::size_t from, std::size_t to);
  TTF_Font* font(int pixels);
  // The cached rendering of a text, made on first use; nullptr when the
  // text cannot be drawn.
  TextTexture* text_texture(const std::string& text, float font_size, float wrap_width);
  void trim_caches();
  // What the budget leaves for picture textures beside the still layers.
  std::size_t picture_room() const;
  // The pictures `o` and its active children would draw at (x, y), within
  // `clip`, added to `names` once each in drawing order.
  void collect_pictures(const SceneObject& o, float x, float y, const Rect& clip, std::vector<std::string>& names);
  // Bytes a picture takes when loaded at the current density (0 for one
  // that has no texture).
  std::size_t picture_bytes(const std::string& name) const;
  // Bytes the decoder of the picture file `file` (and of its base, for a
  // patch) holds beside the texture while it decodes; read once from the
  // file's first bytes.
  std::size_t decode_scratch(const std::string& file);
  // Releases the least recently drawn picture textures that the current
  // frame does not draw until at most `keep` bytes are held.
  void release_pictures(std::size_t keep);
  // Whether a picture is one the last frame drew (or the current one draws).
  bool drawn_last(const Texture& t) const { return t.last_used > frame_start_ && t.last_used <= drawn_until_; }
  // Whether release_pictures must keep it: drawn last (not only through
  // the kept still layers), or wanted by the round of decoding ahead that is
  // running.
  bool must_keep(const Texture& t) const { return (drawn_last(t) && !t.under_still) || t.last_used > round_start_; }
  // The file name of a scene's picture: its rendering in the picture
  // language where there is one.
  std::string file_name(const std::string& scene_name) const;
  void report(std::string message);

  SDL_Renderer* renderer_;
  bool software_ = false;  // SDL's software renderer (which draws in memory)
  std::string picture_dir_;
  std::string language_prefix_;  // "en/", or empty
  std::string left_prefix_;      // the language's before the last change
  std::string font_path_;
  std::string japanese_font_path_;  // the font given; font_path_ is the one in use
  std::ostream& err_;
  float density_ = 1;
  int drawn_ = 0;
  std::uint64_t use_counter_ = 0;
  std::uint64_t frame_start_ = 0;  // use_counter_ when the current draw began
  // use_counter_ when the last draw ended (the largest value while drawing):
  // the pictures used in between are the last frame's.
  std::uint64_t drawn_until_ = ~std::uint64_t{0};
  // use_counter_ when a round of decoding ahead began (the largest value
  // outside one): the pictures used since are the ones the round wants.
  std::uint64_t round_start_ = ~std::uint64_t{0};
  Rect clip_ = canvas_rect();  // the clip in force, in canvas units
  std::size_t texture_bytes_ = 0;
  std::size_t text_bytes_ = 0;
  std::unordered_map<std::string, Texture> pictures_;
  std::unordered_map<std::string, TextTexture> texts_;
  std::map<int, TTF_Font*> fonts_;
  std::vector<char> font_bytes_;  // the font file, read once for every size
  PictureManifest manifest_;
  bool manifest_loaded_ = false;
  std::unordered_map<std::string, std::size_t> scratch_;  // decode_scratch's answers
  float stored_density_ = 1;                              // the largest density of the manifest's files
  std::uint64_t next_id_ = 0;
  // The frame being collected (while draw_scene runs) and the last one.
  bool collecting_ = false;
  std::vector<Draw> frame_, last_frame_;
  SDL_Rect sdl_clip_{};
  // The still layers: the first still_draws_.size() draws, rendered.
  SDL_Texture* still_ = nullptr;
  std::size_t still_bytes_ = 0;
  float still_density_ = 0;
  std::vector<Draw> still_draws_;
  // A picture the kept layers show was released: they stand in for it.
  bool still_stands_in_ = false;
  int drawn_from_cache_ = 0;
  int performed_ = 0;
  // The last frame went to the screen at this density, and nothing was
  // forgotten since: it is what the screen shows.
  bool last_frame_shown_ = false;
  float last_frame_density_ = 0;
  std::vector<std::size_t> covers_;  // the opaque draws of a range being performed
  int decodes_ = 0;
  std::unique_ptr<Sliced> sliced_;  // the picture decoding ahead has under way
  std::uint64_t forgotten_ = 0;
  bool font_failed_ = false;
  std::vector<std::string> errors_;
};

}  // namespace karakuri::desktop
