# Engine areas the vehicle layer uses beyond core, settings and input.
list(APPEND GAME_DEPS engine_physics engine_audio engine_render engine_ui engine_anim)
if(NOT "engine_nav" IN_LIST GAME_DEPS)
  list(APPEND GAME_DEPS engine_nav)
endif()
