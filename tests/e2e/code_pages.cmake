# End-to-end walks of the real installer under other system code pages than 936.
