// Anchors the game library; the type registrations land here.
