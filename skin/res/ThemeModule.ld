/* The theme module is resources only: one .rsrc section after the headers,
   everything else the inputs carry is dropped (no code, no imports). */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .rsrc __image_base__ + . : { *(.rsrc) *(.rsrc$*) }
  /DISCARD/ : { *(*) }
}
