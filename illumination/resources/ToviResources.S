/* The illumination module's resource, embedded in the shared object's read-only data: bitmap 101,
 * the gauges' element image. ModuleResources.cpp puts it in the table that platform::findResource
 * searches. The assembler finds the file through the include path that CMakeLists.txt passes to it. */

    .section .rodata.tovi_resources, "a", @progbits
    .balign 16
    .globl tovi_resource_101_data
    .hidden tovi_resource_101_data
    .type tovi_resource_101_data, @object
tovi_resource_101_data:
    .incbin "101_element.bmp"
.Ltovi_resource_101_end:
    .size tovi_resource_101_data, .Ltovi_resource_101_end - tovi_resource_101_data
    .balign 8
    .globl tovi_resource_101_size
    .hidden tovi_resource_101_size
    .type tovi_resource_101_size, @object
tovi_resource_101_size:
    .quad .Ltovi_resource_101_end - tovi_resource_101_data
    .size tovi_resource_101_size, 8

    /* The embedded data needs no executable stack. */
    .section .note.GNU-stack, "", @progbits
