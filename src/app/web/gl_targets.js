// The game's WebGL, where it differs from emscripten's own.
//
// SDL checks that a framebuffer is complete every time it switches drawing
// into a texture (the kept still layers of a fade or a wipe, at the fade's
// first frame). In the browser that check is a round trip to the GPU
// process, which answers only after all the work queued before it: at a
// new game's tap in headless Chromium's software GPU that was a whole
// composited frame, 40-85 ms of the page's main thread. SDL makes one
// framebuffer per texture size and attaches textures of the renderer's one
// format to it, so a framebuffer found complete once stays complete: later
// checks of it answer at once. Any other answer is asked for every time.
mergeInto(LibraryManager.library, {
  glCheckFramebufferStatus__deps: ['$GL'],
  glCheckFramebufferStatus__sig: 'ii',
  glCheckFramebufferStatus: function (target) {
    var GL_FRAMEBUFFER_COMPLETE = 0x8CD5, GL_FRAMEBUFFER_BINDING = 0x8CA6;
    // The browser keeps the binding itself: reading it costs no round trip.
    var bound = GLctx.getParameter(GL_FRAMEBUFFER_BINDING);
    var complete = GL.karakuriComplete || (GL.karakuriComplete = new WeakSet());
    if (bound && complete.has(bound)) return GL_FRAMEBUFFER_COMPLETE;
    var status = GLctx.checkFramebufferStatus(target);
    if (bound && status == GL_FRAMEBUFFER_COMPLETE) complete.add(bound);
    return status;
  },
  // The name SDL_GL_GetProcAddress hands out.
  emscripten_glCheckFramebufferStatus: 'glCheckFramebufferStatus',
});
