# Engine areas the foundation uses beyond core, settings and input.
list(APPEND GAME_DEPS engine_anim engine_audio engine_net engine_render engine_ui engine_physics)
