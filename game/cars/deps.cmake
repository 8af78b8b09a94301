# Engine areas the car catalogue uses beyond core, settings and input.
list(APPEND GAME_DEPS engine_net engine_physics engine_render)
# The number plate text of the car tuning.
list(APPEND GAME_DEPS engine_ui)
