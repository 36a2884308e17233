import type { ButtonHTMLAttributes, MouseEvent } from 'react';
import { useUiSounds, type SoundName } from '../sound';

export type ButtonVariant = 'default' | 'outline' | 'secondary' | 'ghost' | 'destructive' | 'link' | 'brand';
export type ButtonSize = 'default' | 'xs' | 'sm' | 'lg' | 'icon' | 'icon-xs' | 'icon-sm' | 'icon-lg';

export interface SoundButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
    variant?: ButtonVariant;
    size?: ButtonSize;
    /** Sound of a press; false for none. */
    sound?: SoundName | false;
    hoverSound?: boolean;
}

export function SoundButton({
    variant = 'default',
    size = 'default',
    sound = 'click',
    hoverSound = true,
    className,
    onClick,
    onMouseEnter,
    type = 'button',
    ...rest
}: SoundButtonProps) {
    const { play, prefs } = useUiSounds();
    const handleClick = (e: MouseEvent<HTMLButtonElement>) => {
        if (!rest.disabled && sound) play(sound);
        onClick?.(e);
    };
    const handleEnter = (e: MouseEvent<HTMLButtonElement>) => {
        if (!rest.disabled && hoverSound && prefs.enabled && sound !== false) play('hover');
        onMouseEnter?.(e);
    };
    const classes = ['btn', `btn-${variant}`, `btn-size-${size}`, className].filter(Boolean).join(' ');
    return <button type={type} className={classes} onClick={handleClick} onMouseEnter={handleEnter} {...rest} />;
}
