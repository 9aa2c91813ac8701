// JavaScript the game's code links against (--js-library).
mergeInto(LibraryManager.library, {
  // SDL's sound code calls these runtime functions from its inline JavaScript, which cannot
  // ask for them itself: the web platform calls this once so that they are linked in.
  aerolane_link_sdl_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  aerolane_link_sdl_helpers: function () {},
});
