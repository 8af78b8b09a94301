# Engine areas the car catalogue uses beyond core, settings and input.
list(APPEND GAME_DEPS engine_net engine_physics engine_render)
