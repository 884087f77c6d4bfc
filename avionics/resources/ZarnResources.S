/* The avionics module's resources, embedded in the shared object's read-only data.
 * Each file gets a hidden data symbol and a hidden 64-bit size symbol; ModuleResources.cpp lists
 * them in the table that platform::findResource searches. The assembler finds the files through
 * the include path that CMakeLists.txt passes to it. */

    .macro embed_resource id, file
    .section .rodata.zarn_resources, "a", @progbits
    .balign 16
    .globl zarn_resource_\id\()_data
    .hidden zarn_resource_\id\()_data
    .type zarn_resource_\id\()_data, @object
zarn_resource_\id\()_data:
    .incbin "\file"
.Lzarn_resource_\id\()_end:
    .size zarn_resource_\id\()_data, .Lzarn_resource_\id\()_end - zarn_resource_\id\()_data
    .balign 8
    .globl zarn_resource_\id\()_size
    .hidden zarn_resource_\id\()_size
    .type zarn_resource_\id\()_size, @object
zarn_resource_\id\()_size:
    .quad .Lzarn_resource_\id\()_end - zarn_resource_\id\()_data
    .size zarn_resource_\id\()_size, 8
    .endm

    embed_resource 4104, "bitmaps/4104_layout.bmp"
    embed_resource 4105, "fonts/4105_ZarnLCD.ttf"
    embed_resource 4106, "fonts/4106_ZarnLCD2.ttf"
    embed_resource 4107, "fonts/4107_ZarnLCD.ttf"
    embed_resource 4108, "fonts/4108_KAP140.ttf"
    embed_resource 4109, "fonts/4109_KAP140_2.ttf"
    embed_resource 4110, "fonts/4110_Clock.ttf"
    embed_resource 4111, "bitmaps/4111_clock_face.bmp"
    embed_resource 4112, "bitmaps/4112_clock_glow.bmp"
    embed_resource 4113, "bitmaps/4113_clock_lit.bmp"

    /* The embedded data needs no executable stack. */
    .section .note.GNU-stack, "", @progbits
