// Browser tests arrive with the frame.
