# Sources of the Classic theme (its own drawing).
