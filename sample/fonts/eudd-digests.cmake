# Writes the external-character definition with the digests of the built font files:
#   cmake -DIN=eudd.txt -DOUT=... -DS0=gaiji_s0.ttf -DD0=gaiji_d0.ttf -P eudd-digests.cmake
file(MD5 ${S0} GAIJI_S0_MD5)
file(MD5 ${D0} GAIJI_D0_MD5)
configure_file(${IN} ${OUT} @ONLY)
