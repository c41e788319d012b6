; SMSW.COM: writes PE.TXT, one character: '1' when the processor runs in virtual-8086 mode under
; a memory manager (the PE bit of the machine status word is set), '0' in real mode. SMSW is not
; privileged, so it runs in both.
;
; Build: nasm -f bin -o SMSW.COM smsw.asm

bits 16
org 0x100

    smsw ax
    and al, 1
    add al, '0'
    mov [pe], al
    mov ah, 0x3C
    xor cx, cx
    mov dx, name
    int 0x21
    jc .out
    mov bx, ax
    mov ah, 0x40
    mov cx, 1
    mov dx, pe
    int 0x21
    mov ah, 0x3E
    int 0x21
.out:
    mov ax, 0x4C00
    int 0x21

name: db "PE.TXT", 0
pe: db 0
