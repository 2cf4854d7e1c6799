# The archive format.
