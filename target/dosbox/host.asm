; HOST.COM: a small host application that runs the real driver image under a real DOS.
;
; It loads PC98GFX.DRV into a DOS block of its own size (function 48h), adds the block's segment
; to the image's one relocation (the segment word at offset 5), puts a recorder on the INT 18h
; vector, sends standard output to NOTICE.TXT (so that what the driver prints through DOS leaves
; the screen alone), and replays the binary call list CALLS.BIN ('pc98gfx compile',
; host/compile.h): for each call it pushes the arguments in order, data literals and out areas
; each at a fresh paragraph as segment:0000, and far-calls offset 0 of the image (init_driver) or
; the offset in the EntryTable. It records AX, DX and the 16 bytes of every out area in OUT.BIN.
;
; The host data areas are laid out as the host tool's runner lays them out: the area is zeroed
; once at the start, every call's areas start again at its beginning, and a literal's paragraphs
; are zero past its last byte, so that a call that reads past the end of its literal reads what
; it would read on the simulated machine.
;
; The INT 18h recorder logs AH and CH of every call into BIOS.BIN. On a PC-9801, where INT 18h
; is the CRT and graphics BIOS, it then passes the call on to the BIOS, so that the driver's own
; graphics-on, display-area and palette calls switch the screen; elsewhere it only records and
; returns. The machine is told apart by its ROM: an IBM-compatible BIOS keeps its date as
; MM/DD/YY at F000:FFF5 (a '/' at FFF7h and at FFFAh), a PC-9801 BIOS has no such string.
;
; At the end it asks the driver for its WorkBuffer (get_work_buffer, which changes nothing) and
; writes PLANES.BIN (32768 bytes from each of A800h, B000h and B800h), WORKBUF.BIN (16384 bytes,
; or nothing while there is none), OUT.BIN and BIOS.BIN.
;
; HOST.COM /H (hold) then writes DONE.TXT and stops without returning to DOS, so that the screen
; stays as the driver left it, with no prompt over it, until the machine is reset or closed:
; on a PC-9801 that is the picture to look at. Without /H it returns to DOS.
;
; On an IBM-compatible machine in text mode the windows at A000h to B7FFFh are plain memory and
; B800h is the colour text memory: nothing but the driver writes it during the replay, since the
; program itself prints nothing and DOS output goes to NOTICE.TXT, so it still holds the green
; plane when it is written out.
;
; Build: nasm -f bin -I DIR/ -o HOST.COM host.asm, DIR holding layout.inc (pc98_gen_layout DIR)

bits 16
org 0x100

; The header offsets, the entry numbers and the call list codes, generated from their C++
; definitions (target/gen_layout.cpp; the build passes the folder of layout.inc with -I).
%include "layout.inc"

OWN_PARAGRAPHS equ 0x400          ; this program, its data and its stack: 16 KiB
DATA_PARAGRAPHS equ 0x1000        ; the host data areas of one call
OUT_PARAGRAPHS equ 0x1000         ; OUT.BIN as it grows
BIOS_MAX equ 1024                 ; recorded INT 18h calls
MAX_OUTS equ 9

start:
    mov sp, OWN_PARAGRAPHS * 16 - 2
    mov ah, 0x4A                  ; keep only our own paragraphs
    mov bx, OWN_PARAGRAPHS
    push cs
    pop es
    int 0x21
    jc fail_memory
    call read_switches
    call detect_pc98

    ; Standard output to NOTICE.TXT.
    mov dx, name_notice
    call create
    mov bx, ax
    mov cx, 1
    mov ah, 0x46
    int 0x21

    ; The driver image, in a block of its own size.
    mov dx, name_driver
    call load_file
    mov [driver_seg], ax
    mov es, ax
    add [es:PC98_RELOCATION_OFFSET], ax ; the relocation
    ; The call list.
    mov dx, name_calls
    call load_file
    mov [calls_seg], ax
    ; The data areas and the results.
    mov bx, DATA_PARAGRAPHS
    call allocate
    mov [data_seg], ax
    mov es, ax                    ; zeroed, as the runner's host memory starts
    xor di, di
    mov cx, DATA_PARAGRAPHS * 8
    xor ax, ax
    cld
    rep stosw
    mov bx, OUT_PARAGRAPHS
    call allocate
    mov [out_seg], ax

    ; The INT 18h recorder.
    mov ax, 0x3518
    int 0x21
    mov [old18], bx
    mov [old18 + 2], es
    mov ax, 0x2518
    mov dx, int18_recorder
    int 0x21

    ; Replay.
    mov es, [calls_seg]
    cmp word [es:0], 'P9'
    jne fail_calls
    cmp word [es:2], '8C'
    jne fail_calls
    mov ax, [es:4]
    mov [calls_left], ax
    mov word [calls_at], 6
next_call:
    cmp word [calls_left], 0
    je replay_done
    dec word [calls_left]
    mov ax, [data_seg]
    mov [data_next], ax
    mov word [out_count], 0
    mov es, [calls_seg]
    mov si, [calls_at]
    mov al, [es:si]               ; entry
    mov [entry], al
    mov cl, [es:si + 1]           ; arguments
    add si, 2
    xor ch, ch
    mov [args_left], cx
    mov [saved_sp], sp
next_arg:
    cmp word [args_left], 0
    je make_call
    dec word [args_left]
    mov es, [calls_seg]
    mov al, [es:si]
    inc si
    cmp al, PC98_ARG_WORD
    je arg_word
    cmp al, PC98_ARG_DATA
    je arg_data
    cmp al, PC98_ARG_OUT
    je arg_out
    cmp al, PC98_ARG_HOSTBLOCK
    je arg_hostblock
    jmp fail_calls
arg_word:
    push word [es:si]
    add si, 2
    jmp next_arg
arg_data:
    mov cx, [es:si]               ; length
    add si, 2
    mov di, [data_next]
    push di                       ; segment, then offset 0
    push word 0
    push ds
    push es
    pop ds                        ; DS:SI the literal
    mov es, di
    xor di, di
    mov bx, cx
    cld
    rep movsb
    pop ds
    add bx, 15
    rcr bx, 1                     ; paragraphs of the literal, at least 1 (carry into bit 15)
    shr bx, 1
    shr bx, 1
    shr bx, 1
    jnz .some
    inc bx
.some:
    add [data_next], bx
    mov cx, bx                    ; zeros to the end of its last paragraph: 16 * paragraphs
    shl cx, 4                     ; - length, taken modulo 64 KiB (a 65535-byte literal: 1)
    sub cx, di
    xor al, al
    rep stosb
    jmp next_arg
arg_out:
    call new_out_area
    jmp next_arg
arg_hostblock:
    call new_out_area             ; ES = the area
    mov bx, [calls_seg]
    push ds
    mov ds, bx
    mov ax, [si]
    mov [es:PC98_HOSTBLOCK_HOST_TAG], ax
    mov ax, [si + 2]
    mov [es:PC98_HOSTBLOCK_COLOR_COUNT], ax
    pop ds
    add si, 4
    jmp next_arg

make_call:
    mov [calls_at], si
    mov es, [driver_seg]
    mov [target + 2], es
    mov word [target], 0          ; init_driver: offset 0 of the image
    xor bh, bh
    mov bl, [entry]
    cmp bl, PC98_CALL_INIT_DRIVER
    je .call
    add bx, bx
    mov ax, [es:PC98_ENTRY_TABLE_OFFSET + bx]
    mov [target], ax
.call:
    call far [target]
    cmp sp, [saved_sp]            ; the entry must have removed exactly its arguments
    jne fail_stack
    ; Record AX, DX and the out areas.
    les di, [out_at]
    stosw
    mov ax, dx
    stosw
    mov cx, [out_count]
    xor bx, bx
.outs:
    jcxz .recorded
    push cx
    push ds
    mov ds, [out_areas + bx]
    xor si, si
    mov cx, PC98_OUT_BYTES
    rep movsb
    pop ds
    pop cx
    add bx, 2
    dec cx
    jmp .outs
.recorded:
    mov [out_at], di
    cmp di, 0xF000
    jae fail_out
    jmp next_call

replay_done:
    ; The WorkBuffer, through get_work_buffer.
    mov es, [driver_seg]
    mov [target + 2], es
    mov ax, [es:PC98_ENTRY_TABLE_OFFSET + 2 * PC98_ENTRY_get_work_buffer]
    mov [target], ax
    call far [target]
    mov [work_seg], dx

    mov dx, name_planes
    call create
    mov [handle], ax
    mov ax, 0xA800
    call write_plane
    mov ax, 0xB000
    call write_plane
    mov ax, 0xB800
    call write_plane
    call close

    mov dx, name_workbuf
    call create
    mov [handle], ax
    mov ax, [work_seg]
    test ax, ax
    jz .no_work
    mov cx, 16384
    call write_block
.no_work:
    call close

    mov dx, name_out
    call create
    mov [handle], ax
    mov ax, [out_seg]
    mov cx, [out_at]
    call write_block
    call close

    mov dx, name_bios
    call create
    mov [handle], ax
    mov cx, [bios_count]
    add cx, cx
    mov dx, bios_log
    mov bx, [handle]
    mov ah, 0x40
    int 0x21
    call close

    call restore18
    cmp byte [hold], 0
    jne hold_screen
    mov ax, 0x4C00
    int 0x21

; /H: DONE.TXT says that every output is written; then the screen is left as it is.
hold_screen:
    mov dx, name_done
    call create
    mov [handle], ax
    mov bx, ax
    mov cx, msg_done_end - msg_done
    mov dx, msg_done
    mov ah, 0x40
    int 0x21
    jc fail_write
    call close
    sti
.forever:
    hlt
    jmp .forever

; The switches in the command tail at PSP:0080h: /H (or /h) sets hold.
read_switches:
    mov si, 0x81
    xor ch, ch
    mov cl, [0x80]
.next:
    jcxz .done
    dec cx
    lodsb
    cmp al, '/'
    jne .next
    jcxz .done
    mov al, [si]
    or al, 0x20
    cmp al, 'h'
    jne .next
    mov byte [hold], 1
    jmp .next
.done:
    ret

; pass18 := 1 unless the ROM holds an IBM-compatible BIOS date at F000:FFF5.
detect_pc98:
    push ds
    mov ax, 0xF000
    mov ds, ax
    cmp byte [0xFFF7], '/'
    jne .pc98
    cmp byte [0xFFFA], '/'
    jne .pc98
    pop ds
    ret
.pc98:
    pop ds
    mov byte [pass18], 1
    ret

; A fresh 16-byte out area, zeroed and recorded; pushes its far pointer. Returns ES = the area.
%if PC98_OUT_BYTES != 16
%error "an out area is one paragraph"
%endif
new_out_area:
    pop bp                        ; our return address: the pointer goes below it
    mov ax, [data_next]
    inc word [data_next]
    push ax
    push word 0
    mov bx, [out_count]
    cmp bx, MAX_OUTS
    jae fail_calls
    add bx, bx
    mov [out_areas + bx], ax
    inc word [out_count]
    mov es, ax
    xor di, di
    mov cx, PC98_OUT_BYTES / 2
    xor ax, ax
    rep stosw
    mov es, [out_areas + bx]
    jmp bp

write_plane:                      ; AX = segment: 32768 bytes to [handle]
    mov cx, 32768
write_block:                      ; AX = segment, CX = bytes
    push ds
    mov bx, [handle]
    mov ds, ax
    xor dx, dx
    mov ah, 0x40
    int 0x21
    pop ds
    jc fail_write
    ret

create:                           ; DX = name; returns AX = handle
    mov ah, 0x3C
    xor cx, cx
    int 0x21
    jc fail_write
    ret

close:
    mov bx, [handle]
    mov ah, 0x3E
    int 0x21
    ret

allocate:                         ; BX = paragraphs; returns AX = segment
    mov ah, 0x48
    int 0x21
    jc fail_memory
    ret

; Loads the file named at DX into a block of its size; returns AX = segment.
load_file:
    mov ax, 0x3D00
    int 0x21
    jc fail_read
    mov [handle], ax
    mov bx, ax
    mov ax, 0x4202                ; size: seek to the end
    xor cx, cx
    xor dx, dx
    int 0x21
    test dx, dx
    jnz fail_read                 ; 64 KiB at most
    mov [file_bytes], ax
    mov ax, 0x4200
    xor cx, cx
    xor dx, dx
    mov bx, [handle]
    int 0x21
    mov bx, [file_bytes]
    add bx, 15
    rcr bx, 1
    shr bx, 1
    shr bx, 1
    shr bx, 1
    call allocate
    push ax
    push ds
    mov cx, [file_bytes]
    mov bx, [handle]
    mov ds, ax
    xor dx, dx
    mov ah, 0x3F
    int 0x21
    pop ds
    jc fail_read
    call close
    pop ax
    ret

restore18:
    push ds
    lds dx, [old18]
    mov ax, 0x2518
    int 0x21
    pop ds
    ret

int18_recorder:
    push ds
    push bx
    push cs
    pop ds
    mov bx, [bios_count]
    cmp bx, BIOS_MAX
    jae .full
    add bx, bx
    mov [bios_log + bx], ah
    mov [bios_log + bx + 1], ch
    inc word [bios_count]
.full:
    cmp byte [pass18], 0
    pop bx
    pop ds
    jne .bios
    iret
.bios:
    jmp far [cs:old18]            ; the BIOS returns to the caller

fail_memory:
    mov dx, msg_memory
    jmp fail
fail_read:
    mov dx, msg_read
    jmp fail
fail_write:
    mov dx, msg_write
    jmp fail
fail_calls:
    mov dx, msg_calls
    jmp fail
fail_out:
    mov dx, msg_out
    jmp fail
fail_stack:
    mov dx, msg_stack
fail:
    push cs
    pop ds
    mov ah, 0x09
    int 0x21
    cmp word [old18 + 2], 0
    je .exit
    call restore18
.exit:
    mov ax, 0x4C01
    int 0x21

name_driver: db "PC98GFX.DRV", 0
name_calls: db "CALLS.BIN", 0
name_notice: db "NOTICE.TXT", 0
name_planes: db "PLANES.BIN", 0
name_workbuf: db "WORKBUF.BIN", 0
name_out: db "OUT.BIN", 0
name_bios: db "BIOS.BIN", 0
name_done: db "DONE.TXT", 0
msg_done: db "HOST: done", 13, 10
msg_done_end:
msg_memory: db "HOST: not enough memory", 13, 10, "$"
msg_read: db "HOST: cannot read a file", 13, 10, "$"
msg_write: db "HOST: cannot write a file", 13, 10, "$"
msg_calls: db "HOST: CALLS.BIN is malformed", 13, 10, "$"
msg_out: db "HOST: OUT.BIN is full", 13, 10, "$"
msg_stack: db "HOST: an entry left the stack off", 13, 10, "$"

align 2
old18: dd 0
target: dd 0
out_at: dw 0
out_seg: dw 0
driver_seg: dw 0
calls_seg: dw 0
data_seg: dw 0
data_next: dw 0
calls_at: dw 0
calls_left: dw 0
args_left: dw 0
saved_sp: dw 0
out_count: dw 0
out_areas: times MAX_OUTS dw 0
work_seg: dw 0
handle: dw 0
file_bytes: dw 0
bios_count: dw 0
entry: db 0
hold: db 0                        ; /H
pass18: db 0                      ; INT 18h goes on to the PC-9801 BIOS
align 2
bios_log: times BIOS_MAX * 2 db 0
