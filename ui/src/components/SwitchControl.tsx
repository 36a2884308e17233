export interface SwitchControlProps {
    checked: boolean;
    onChange: (next: boolean) => void;
    label: string;
    disabled?: boolean;
    id?: string;
}

/** A stateless on/off switch: a click reports the opposite of the current state. */
export function SwitchControl({ checked, onChange, label, disabled, id }: SwitchControlProps) {
    return (
        <button
            type="button"
            role="switch"
            id={id}
            aria-checked={checked}
            aria-label={label}
            disabled={disabled}
            className={`switch${checked ? ' switch-on' : ''}`}
            onClick={() => onChange(!checked)}
        >
            <span className="switch-knob" />
        </button>
    );
}
