# Engine areas the weapons use beyond core, settings and input.
list(APPEND GAME_DEPS engine_render engine_audio engine_anim engine_net engine_physics engine_ui)
