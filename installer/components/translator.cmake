# The translator's language texts.
