# Engine areas the team match uses beyond core, settings and input.
list(APPEND GAME_DEPS engine_net engine_ui engine_audio engine_anim engine_render engine_physics)
