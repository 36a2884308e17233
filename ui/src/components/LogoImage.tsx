import { useState } from 'react';

/** The product logo; falls back once to the larger file when the small one fails to load. */
export function LogoImage({ size, className }: { size?: number; className?: string }) {
    const [src, setSrc] = useState('./logo-192.png');
    return (
        <img
            src={src}
            alt=""
            width={size}
            height={size}
            className={className}
            draggable={false}
            onError={() => setSrc((cur) => (cur === './logo.png' ? cur : './logo.png'))}
        />
    );
}
